#pragma once
// The selection record of one selected object: the frame the editor draws handles around. A
// TLinkResizer stands for a link, a TRectangularResizer for any other object. Never saved.
#include "tarnwick/CASE/graphical.h"

namespace tarnwick::model {

class TResizer : public TGraphicalObject {
public:
    explicit TResizer(TGraphicalObject& object);
    TGraphicalObject* SelectedObject;
    TDocRect FrameRect;

    std::string GetTypeName() const override { return "TResizer"; }
    bool IsResizer() const override { return true; }
    TDocRect GetRect() override { return FrameRect; }
    void SetRect(const TDocRect& r) override { FrameRect = r; }
    void MoveBy(double dx, double dy) override;
    void SaveToStream(RecordWriter&) const override;
    void LoadFromStream(RecordReader&) override;
    void LoadFromXML(const pugi::xml_node&) override;
    void ExportXMLOpen(std::string&, int, int) const override;
};

class TRectangularResizer : public TResizer {
public:
    using TResizer::TResizer;
    void ResizeTo(const TDocRect& r);
};

class TLinkResizer : public TResizer {
public:
    using TResizer::TResizer;
};

}  // namespace tarnwick::model
