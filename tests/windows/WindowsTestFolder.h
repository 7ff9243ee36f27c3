#pragma once

#include <Utf8Path.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

// A fresh folder whose name holds Chinese characters and a space, as a
// player's folder may, removed at the end of the test. Paths are UTF-8.
class WindowsTestFolder : public ::testing::Test {
protected:
    WindowsTestFolder()
    {
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        m_folder = std::filesystem::temp_directory_path() / PathFromUtf8("遊戲 下載 " + std::to_string(stamp));
        std::filesystem::create_directories(m_folder);
    }
    ~WindowsTestFolder() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }

    // The UTF-8 path of `name` inside the folder.
    std::string File(const std::string& name) const { return Utf8FromPath(m_folder / PathFromUtf8(name)); }

    static std::string Read(const std::string& path)
    {
        std::ifstream in(PathFromUtf8(path), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    static void Write(const std::string& path, const std::string& content)
    {
        std::ofstream(PathFromUtf8(path), std::ios::binary) << content;
    }

    std::filesystem::path m_folder;
};
