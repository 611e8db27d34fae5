#pragma once
// The exported C interface of the script library (placeholder).
#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif
