#pragma once
// Hooks the libraries built on the engine (the block language) into it:
// called once by the exported functions before their first call runs.
namespace tarnwick {

void InitLibraryExtensions();

}  // namespace tarnwick
