#pragma once

// An age-encrypted profile file was to be read without a secret key. The
// screens show it with the message `ageSecretKeyRequiredTip`.

#include <stdexcept>

class AgeSecretKeyRequiredException : public std::runtime_error
{
public:
    AgeSecretKeyRequiredException()
        : std::runtime_error("The profile is age-encrypted and needs its secret key")
    {
    }
};
