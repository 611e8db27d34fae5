#pragma once
// Qt's own file dialog (no desktop's dialog at hand) opens narrow: its places
// list cuts "Компьютер" and the date column cuts the dates. This widens it so
// both show whole.
class QFileDialog;

namespace corvane {

void fitFileDialog(QFileDialog& dialog);

}  // namespace corvane
