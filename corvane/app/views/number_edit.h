#pragma once
// A left-aligned edit for a whole or a decimal number. It takes any number
// typed (the editors' checks judge the range); an empty edit reads as 0, and
// an integer edit may show 0 as empty.
#include <QLineEdit>

namespace corvane {

class NumberEdit : public QLineEdit {
    Q_OBJECT
public:
    NumberEdit(int decimals, QWidget* parent = nullptr);

    double value() const;
    int intValue() const;
    void setValue(double v);
    void setZeroEmpty(bool on) { zeroEmpty_ = on; }
    // Whole numbers of at most this many digits, no sign (a year: 4).
    void setUnsignedDigits(int digits);

private:
    int decimals_;
    bool zeroEmpty_ = false;
};

}  // namespace corvane
