#pragma once
// Internal to sorvi::ai: making the folders models and scripts live in.

#include <filesystem>
#include <system_error>

#include "base/app_error.h"
#include "base/context_messages.h"

namespace sorvi::ai {

// Creates the folder with its missing ancestors; fails with "create {folder}".
inline Status create_folder(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error)
    return fail(AppError::from_error_code(error).with_context(context_create_dir(folder)()));
  return {};
}

}  // namespace sorvi::ai
