/*
 * Reads the variable's bytes and converts them only when they are not UTF-8.
 */
#include "platform/environment_utf8.h"

#include "platform/engine.h"
#include "platform/wide_text.h"

std::string EnvironmentValueUtf8(const std::string& name) {
    std::string bytes = EnvironmentValue(name);
    return IsUtf8(bytes) ? bytes : Cp1252ToUtf8(bytes);
}
