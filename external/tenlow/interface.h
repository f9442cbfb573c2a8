#pragma once

// The functions of the library by id, and the hash of their list.

#include <cstdint>
#include <string_view>

namespace tenlowlib {

enum class Mode { sync, async, stream };

struct FunctionInfo
{
    int32_t id;
    Mode mode;
    // The canonical line of this function in the interface list.
    std::string_view signature;
    // Whether the first argument is a handle, which the call takes over.
    bool takesIpcServer = false;
    bool takesRopeBridge = false;
};

// The function with that id, or null.
const FunctionInfo *functionInfo(int32_t id);

// FNV-1a (32-bit) over the interface list, each line ended by a newline.
uint32_t interfaceHash();

} // namespace tenlowlib
