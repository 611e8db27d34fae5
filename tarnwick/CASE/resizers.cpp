#include "tarnwick/CASE/resizers.h"

#include <cmath>

namespace tarnwick::model {

namespace {
[[noreturn]] void Refuse(const char* what) {
    throw ModelError(std::string("Objects of this type (TResizer) cannot be ") + what + ".");
}
}  // namespace

TResizer::TResizer(TGraphicalObject& object)
    : TGraphicalObject(nullptr, nullptr, {}), SelectedObject(&object), FrameRect(object.GetRect()) {}

void TResizer::MoveBy(double dx, double dy) {
    if (std::fabs(dx) < 1e-6 && std::fabs(dy) < 1e-6) return;
    OffsetDocRect(FrameRect, dx, dy);
    SelectedObject->MoveBy(dx, dy);
}

void TResizer::SaveToStream(RecordWriter&) const { Refuse("saved"); }
void TResizer::LoadFromStream(RecordReader&) { Refuse("loaded"); }
void TResizer::LoadFromXML(const pugi::xml_node&) { Refuse("loaded"); }
void TResizer::ExportXMLOpen(std::string&, int, int) const { Refuse("exported"); }

void TRectangularResizer::ResizeTo(const TDocRect& r) {
    FrameRect = r;
    SelectedObject->SetRect(r);
}

}  // namespace tarnwick::model
