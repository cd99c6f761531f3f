#pragma once
// One reader per container format, each behind its library (libarchive, GMime, libytnef,
// libgsf). Each throws ContainerError with a German message when the container cannot be read;
// what the sink throws passes through.

#include <filesystem>

#include "inbox/container_sink.hpp"

namespace kolvaro::inbox {

void read_zip(const std::filesystem::path& file, ContainerSink& sink);
void read_mail(const std::filesystem::path& file, ContainerSink& sink);
void read_tnef(const std::filesystem::path& file, ContainerSink& sink);
void read_outlook_message(const std::filesystem::path& file, ContainerSink& sink);

}  // namespace kolvaro::inbox
