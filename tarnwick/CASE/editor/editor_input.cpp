#include "tarnwick/CASE/editor/editor_input.h"

namespace tarnwick::model {

struct EditorInput::State {};

EditorInput::EditorInput(EditorInputHost& host) : host_(host), state_(std::make_unique<State>()) {}
EditorInput::~EditorInput() = default;

void EditorInput::SetMode(int mode) { host_.Editor().Mode = static_cast<std::uint8_t>(mode); }
bool EditorInput::MousePress(QMouseEvent&) { return false; }
bool EditorInput::MouseMove(QMouseEvent&) { return false; }
bool EditorInput::MouseRelease(QMouseEvent&) { return false; }
bool EditorInput::Wheel(QWheelEvent&) { return false; }
bool EditorInput::KeyPress(QKeyEvent&) { return false; }
bool EditorInput::KeyRelease(QKeyEvent&) { return false; }
void EditorInput::PaintOverlay(QPainter&) {}

}  // namespace tarnwick::model
