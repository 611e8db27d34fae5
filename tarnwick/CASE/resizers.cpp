/*
 * Keeps a selection frame in step with its object: MoveBy and ResizeTo change both, while the
 * inherited SetRect changes the frame alone. The storage methods throw ModelError.
 */
#include "tarnwick/CASE/resizers.h"

#include <cmath>

namespace tarnwick::model {

// The frame is a copy, and the object is only pointed to, so it must outlive calls that move it.
TResizer::TResizer(TGraphicalObject& object)
    : TGraphicalObject(nullptr, nullptr, {}), SelectedObject(&object), FrameRect(object.GetRect()) {}

void TResizer::MoveBy(double dx, double dy) {
    // Both offsets must be tiny to be ignored: (0, 2) still moves.
    if (std::fabs(dx) < 1e-6 && std::fabs(dy) < 1e-6) return;
    OffsetDocRect(FrameRect, dx, dy);
    SelectedObject->MoveBy(dx, dy);
}

void TResizer::SaveToStream(RecordWriter&) const {
    throw ModelError("Objects of this type (TResizer) cannot be saved.");
}
void TResizer::LoadFromStream(RecordReader&) { throw ModelError("Objects of this type (TResizer) cannot be loaded."); }
void TResizer::LoadFromXML(const pugi::xml_node&) {
    throw ModelError("Objects of this type (TResizer) cannot be loaded.");
}
void TResizer::ExportXMLOpen(std::string&, int, int) const {
    throw ModelError("Objects of this type (TResizer) cannot be exported.");
}

void TRectangularResizer::ResizeTo(const TDocRect& r) {
    FrameRect = r;
    SelectedObject->SetRect(r);
}

}  // namespace tarnwick::model
