CREATE PROCEDURE P RETURNS (A INT) AS BEGIN s = '/* */'; -- x */ y
/* c */ a = "q""
; END