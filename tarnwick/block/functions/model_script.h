#pragma once
// The database model's built-ins: uvac_CreateModelScript (a model file to a DDL script file) and
// the model side of uvac_dbd_GetObjectProp (a property of a model object that the producer handed
// to the model's hook or autoincrement block as a handle).
#include "tarnwick/block/functions/bodies.h"

#include <span>

namespace tarnwick::block {

std::span<const BodyEntry> modelScriptBodies();

// How uvac_dbd_GetObjectProp (globals.cpp) reads a model object: NULL for anything else.
using ModelObjectPropertyReader = Value (*)(TUVABlock* block, const Value& handle, const std::string& property);
void SetModelObjectPropertyReader(ModelObjectPropertyReader reader);
Value ReadModelObjectProperty(TUVABlock* block, const Value& handle, const std::string& property);

}  // namespace tarnwick::block
