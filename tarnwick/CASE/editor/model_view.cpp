// model-view: shows a database model's diagram.
//   model-view FILE    opens the model in a window with the editor and its navigator.
//   model-view [--png OUT] [--navigator OUT2] [--scale S] [--short-view] FILE
//                      writes the editor's picture of the model (from the document's origin to the
//                      objects' extent, with the key icons) and/or the navigator's picture as PNG,
//                      without a window.
#include "tarnwick/CASE/case_editor.h"
#include "tarnwick/CASE/editor/content_fit.h"
#include "tarnwick/CASE/editor/diagram_painter.h"
#include "tarnwick/CASE/editor/editor_widget.h"
#include "tarnwick/CASE/editor/key_icons.h"
#include "tarnwick/CASE/editor/model_view_window.h"
#include "tarnwick/CASE/editor/navigator.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>

#include <cmath>
#include <cstdio>
#include <exception>
#include <string>

using namespace tarnwick::model;

namespace {

// The editor window the navigator's picture shows, and the navigator's own size (96 x 96 inside).
constexpr int kEditorClient = 720, kNavigatorSize = 100;

int Usage() {
    std::fputs("usage: model-view FILE\n"
               "       model-view [--png OUT] [--navigator OUT2] [--scale S] [--short-view] FILE\n",
               stderr);
    return 2;
}

struct Options {
    std::string png, navigator, file;
    double scale = 1;
    bool shortView = false;
    bool Pictures() const { return !png.empty() || !navigator.empty(); }
};

bool Parse(int argc, char** argv, Options& o) {
    bool pictureOptions = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--png" && i + 1 < argc) {
            o.png = argv[++i];
        } else if (a == "--navigator" && i + 1 < argc) {
            o.navigator = argv[++i];
        } else if (a == "--scale" && i + 1 < argc) {
            pictureOptions = true;
            try {
                o.scale = std::stod(argv[++i]);
            } catch (const std::exception&) {
                return false;
            }
            if (!(o.scale >= 0.1 && o.scale <= 16)) return false;
        } else if (a == "--short-view") {
            pictureOptions = true;
            o.shortView = true;
        } else if (!a.empty() && a[0] != '-' && o.file.empty()) {
            o.file = a;
        } else {
            return false;
        }
    }
    return !o.file.empty() && (o.Pictures() || !pictureOptions);
}

void WritePicture(const Options& o) {
    TCaseEditor editor;
    editor.LoadModelFile(o.file);
    InstallContentFitter(editor, true);
    if (o.shortView) editor.SetShortView(true);
    editor.SetScale(o.scale);
    TDocPoint origin;
    const TDocPoint extent = editor.Document().UsedExtent(false, origin);
    const double w = std::ceil((origin.x + extent.x + 10) * o.scale), h = std::ceil((origin.y + extent.y + 10) * o.scale);
    // Objects far out in a damaged file must not ask for gigabytes.
    if (!(w * h <= 2e8)) throw ModelError("The picture of " + o.file + " would be too large");
    const int width = std::max(1, static_cast<int>(w)), height = std::max(1, static_cast<int>(h));
    const QImage image = RenderPicture(editor, width, height, KeyIcons());
    if (!image.save(QString::fromStdString(o.png), "PNG")) throw ModelError("Cannot write " + o.png);
}

// The navigator beside an editor whose window shows kEditorClient pixels square from the top-left.
void WriteNavigator(const Options& o) {
    CaseEditorWidget editor;
    QString failure;
    QObject::connect(&editor, &CaseEditorWidget::failed, [&failure](const QString& m) { failure = m; });
    editor.setFrameShape(QFrame::NoFrame);
    editor.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    editor.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    editor.resize(kEditorClient, kEditorClient);
    if (!editor.LoadModelFile(QString::fromLocal8Bit(o.file.c_str()))) throw ModelError(failure.toStdString());
    editor.SetShortView(o.shortView);
    editor.SetScale(o.scale);
    CaseNavigator navigator;
    navigator.resize(kNavigatorSize, kNavigatorSize);
    navigator.SetCaseEditor(&editor);
    // Painting the editor lays its window out and refreshes the navigator.
    editor.grab();
    navigator.Refresh();
    const QImage image = navigator.grab().toImage();
    if (!image.save(QString::fromLocal8Bit(o.navigator.c_str()), "PNG")) throw ModelError("Cannot write " + o.navigator);
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!Parse(argc, argv, o)) return Usage();
    // The pictures need no screen.
    if (o.Pictures() && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (!o.Pictures()) {
        ModelViewWindow window;
        window.show();
        window.Open(QString::fromLocal8Bit(o.file.c_str()));
        return app.exec();
    }
    try {
        if (!o.png.empty()) WritePicture(o);
        if (!o.navigator.empty()) WriteNavigator(o);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "model-view: %s\n", e.what());
        return 1;
    }
    return 0;
}
