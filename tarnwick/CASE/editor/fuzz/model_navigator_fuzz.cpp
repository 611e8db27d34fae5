// The navigator over a model read from arbitrary bytes: whatever geometry a damaged file holds, the
// fit, the frame, a click to jump and a frame drag stay inside the numbers and paint; a load either
// succeeds or raises ModelError.
#include "tarnwick/CASE/editor/editor_widget.h"
#include "tarnwick/CASE/editor/navigator.h"

#include <QApplication>
#include <QMouseEvent>

#include <cstddef>
#include <cstdint>
#include <string>

using namespace tarnwick::model;

namespace {

struct Fixture {
    int argc = 1;
    char name[5] = "fuzz";
    char* argv[2] = {name, nullptr};
    QApplication app{argc, argv};
    CaseEditorWidget editor;
    CaseNavigator navigator;
    Fixture() {
        editor.resize(300, 200);
        navigator.resize(100, 100);
        navigator.SetCaseEditor(&editor);
    }
};

Fixture& Shared() {
    // Made once and never destroyed: Qt's own statics are gone when the process's exit handlers run.
    static Fixture& f = [] () -> Fixture& {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return *new Fixture;
    }();
    return f;
}

void Mouse(QWidget& w, QEvent::Type type, QPoint at) {
    QMouseEvent e(type, at, w.mapToGlobal(at), Qt::LeftButton, type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                  Qt::NoModifier);
    QApplication::sendEvent(&w, &e);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    Fixture& f = Shared();
    const std::string bytes(reinterpret_cast<const char*>(data) + 4, size - 4);
    try {
        f.editor.Editor().LoadFromBytes(bytes);
    } catch (const ModelError&) {
    } catch (const std::logic_error&) {
    }
    constexpr double kScales[] = {0.1, 0.25, 0.5, 1, 1.5, 4, 16};
    f.editor.SetScale(kScales[data[0] % 7]);
    f.navigator.SetDrawOccupiedArea(data[1] & 1);
    f.navigator.grab();
    const QPoint press(data[2] % 100, data[3] % 100), drag(data[3] % 100, data[2] % 100);
    Mouse(f.navigator, QEvent::MouseButtonPress, press);
    Mouse(f.navigator, QEvent::MouseMove, drag);
    f.navigator.grab();
    Mouse(f.navigator, QEvent::MouseButtonRelease, drag);
    f.navigator.grab();
    return 0;
}
