#pragma once

#include <stdexcept>

// A profile file is age-encrypted and no secret key was given to decrypt it.
// Callers that can ask the user for the key catch this one.
class AgeSecretKeyRequiredException : public std::runtime_error
{
public:
    AgeSecretKeyRequiredException();
};
