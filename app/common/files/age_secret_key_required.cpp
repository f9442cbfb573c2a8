/*
 * Gives the exception its fixed what() text, the class name.
 */
#include "app/common/files/age_secret_key_required.h"

AgeSecretKeyRequiredException::AgeSecretKeyRequiredException()
    : std::runtime_error("AgeSecretKeyRequiredException")
{
}
