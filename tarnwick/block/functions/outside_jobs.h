#pragma once
// The built-ins that hand a value or a job to an outside format: raw deflate of values
// (uvac_CompressVar, uvac_DecompressVar), archives written and safely extracted
// (uvac_CompressFile, uvac_DecompressFile), mail sent through SMTP (uvac_smtp_SendMail) and the report functions, which this platform refuses.
#include "tarnwick/block/functions/bodies.h"

#include <span>

namespace tarnwick::block {

std::span<const BodyEntry> compressionBodies();
std::span<const BodyEntry> reportBodies();
std::span<const BodyEntry> archiveBodies();
std::span<const BodyEntry> archiveCreateBodies();
std::span<const BodyEntry> smtpBodies();

// Adds the groups to the runtime's lookup; call once before the first block runs.
void RegisterOutsideJobBodies();

}  // namespace tarnwick::block
