// model-view: shows a database model's diagram. `model-view --png OUT [--scale S] [--short-view]
// FILE` writes the editor's picture of the model (from the document's origin to the objects'
// extent) as a PNG without a window.
#include "tarnwick/CASE/case_editor.h"
#include "tarnwick/CASE/editor/diagram_painter.h"

#include <QApplication>
#include <QImage>

#include <cmath>
#include <cstdio>
#include <exception>
#include <string>

using namespace tarnwick::model;

namespace {

int Usage() {
    std::fputs("usage: model-view --png OUT [--scale S] [--short-view] FILE\n", stderr);
    return 2;
}

struct Options {
    std::string png, file;
    double scale = 1;
    bool shortView = false;
};

bool Parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--png" && i + 1 < argc) {
            o.png = argv[++i];
        } else if (a == "--scale" && i + 1 < argc) {
            try {
                o.scale = std::stod(argv[++i]);
            } catch (const std::exception&) {
                return false;
            }
            if (!(o.scale >= 0.1 && o.scale <= 16)) return false;
        } else if (a == "--short-view") {
            o.shortView = true;
        } else if (!a.empty() && a[0] != '-' && o.file.empty()) {
            o.file = a;
        } else {
            return false;
        }
    }
    return !o.file.empty() && !o.png.empty();
}

void WritePicture(const Options& o) {
    TCaseEditor editor;
    editor.LoadModelFile(o.file);
    if (o.shortView) editor.SetShortView(true);
    editor.SetScale(o.scale);
    TDocPoint origin;
    const TDocPoint extent = editor.Document().UsedExtent(false, origin);
    const double w = std::ceil((origin.x + extent.x + 10) * o.scale), h = std::ceil((origin.y + extent.y + 10) * o.scale);
    // Objects far out in a damaged file must not ask for gigabytes.
    if (!(w * h <= 2e8)) throw ModelError("The picture of " + o.file + " would be too large");
    const int width = std::max(1, static_cast<int>(w)), height = std::max(1, static_cast<int>(h));
    const QImage image = RenderPicture(editor, width, height);
    if (!image.save(QString::fromStdString(o.png), "PNG")) throw ModelError("Cannot write " + o.png);
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!Parse(argc, argv, o)) return Usage();
    // The picture needs no screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    try {
        WritePicture(o);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "model-view: %s\n", e.what());
        return 1;
    }
    return 0;
}
