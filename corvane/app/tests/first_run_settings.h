#pragma once
// The settings file exactly as the first run writes it, defaults in their designed order.

inline constexpr const char* kFirstRunSettings =
    "[View]\nStatusBar=1\nToolbarMain=1\nToolbarData=1\n\n"
    "[ViewDB]\nCurrentView=0\n\n"
    "[AppSettings]\nStartPageDialog=3\nDeleteLogsFiles=1\nDeleteLogsOldDays=7\nMinNumberErrorInWord=2\n"
    "DontCheckAutoStartAppOnStart=0\nCheckNewVerOnStart=1\n\n"
    "[: THxMainView]\nFlags=2\nShowCmd=3\nPixels=96\nMinPositionX=-1\nMinPositionY=-1\nMaxPositionX=-1\n"
    "MaxPositionY=-1\nNormalPositionL=74\nNormalPositionT=206\nNormalPositionR=832\nNormalPositionB=737\n\n"
    "[KWService]\nGetFullUpdate=1\n\n"
    "[AutoConnectParams]\nTimeInterval1Sec=60\nTimeInterval2Min=60\nNumberIteration=5\n\n"
    "[FilterDlgParams]\nCaseSens=0\n\n"
    "[Proxy]\nProxyService=1\n\n"
    "[Database]\nAutoOptimizationDDB=1\nNumberUpdates=3\n";
