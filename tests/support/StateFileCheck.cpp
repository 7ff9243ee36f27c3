// Checks that the files the program keeps are whole: the resume file decodes
// to resume data, the session state file to session parameters, and the
// settings file names the save folder. Missing files are fine.
//
//   state_file_check SAVE_FOLDER TORRENT_NAME SETTINGS_FILE
#include <SettingsFile.h>
#include <WholeFile.h>

#include <libtorrent/add_torrent_params.hpp>
#include <libtorrent/bdecode.hpp>
#include <libtorrent/read_resume_data.hpp>
#include <libtorrent/session_params.hpp>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Returns false so that a check can print its problem and fail in one return statement.
bool Report(const std::string& file, const std::string& problem)
{
    std::fprintf(stderr, "%s: %s\n", file.c_str(), problem.c_str());
    return false;
}

bool ResumeFileIsWhole(const std::string& file)
{
    std::vector<char> content;
    if (std::error_code readError; load_file(file, content, readError) != 0)
        return Report(file, readError.message());
    lt::error_code ec;
    const lt::add_torrent_params params = lt::read_resume_data(content, ec);
    if (ec)
        return Report(file, ec.message());
    // Decoding is not enough: a file that carries only a v2 info-hash fails here too.
    return params.info_hashes.has_v1() || Report(file, "no info-hash");
}

bool SessionStateIsWhole(const std::string& file)
{
    std::vector<char> content;
    if (std::error_code readError; load_file(file, content, readError) != 0)
        return Report(file, readError.message());
    lt::error_code ec;
    // The node points into `content` rather than copying it, so the buffer has to outlive `state`.
    // Any bencoded value decodes, "i1e" for example, hence the type check below.
    const lt::bdecode_node state = lt::bdecode(content, ec);
    if (ec)
        return Report(file, ec.message());
    return state.type() == lt::bdecode_node::dict_t || Report(file, "not a dictionary");
}

} // namespace

int main(int argc, char** argv)
{
    // Three arguments plus the program's name. Exit code 2 means wrong usage, 1 a file that failed
    // its check, 0 that none did.
    if (argc != 4) {
        std::fprintf(stderr, "usage: state_file_check SAVE_FOLDER TORRENT_NAME SETTINGS_FILE\n");
        return 2;
    }
    const std::string folder = argv[1];
    const std::string resume = folder + "/" + argv[2] + ".resume";
    const std::string state = folder + "/download.ses_state";
    const std::string settings = argv[3];

    bool whole = true;
    // The check stands left of `&& whole`, so it runs even after an earlier failure and one run
    // reports every bad file.
    if (std::filesystem::exists(resume))
        whole = ResumeFileIsWhole(resume) && whole;
    if (std::filesystem::exists(state))
        whole = SessionStateIsWhole(state) && whole;
    // The comparison is of text, not of paths: SAVE_FOLDER must be spelled just as ReadSavePath
    // returns it, and a trailing slash makes a difference.
    if (std::filesystem::exists(settings) && SettingsFile(settings).ReadSavePath("") != folder)
        whole = Report(settings, "does not name the save folder");
    return whole ? 0 : 1;
}
