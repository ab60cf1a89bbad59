#pragma once
// The diagnostic log. Never pass secrets, request bodies or session ids to it.
#include <cstdarg>
#include <functional>
#include <string>

namespace kit::log {

enum class Level { Debug = 0, Info = 1, Warn = 2, Error = 3, Off = 4 };

void setLevel(Level level);
Level level();
// Replaces the output (stderr by default); an empty function restores it. For tests.
void setSink(std::function<void(Level, const std::string&)> sink);

void write(Level level, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void vwrite(Level level, const char* fmt, va_list args);

void debug(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void info(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void warn(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void error(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

}  // namespace kit::log
