#include "platform/services/XdgEmailComposer.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <thread>
#include <utility>

extern char** environ;  // NOLINT(readability-redundant-declaration): POSIX asks us to

namespace vexelon {
namespace {

namespace fs = std::filesystem;

// Characters the mail programs' back-ends of xdg-email pass on badly: quotes and commas end
// or split their attachment lists, and a newline splits the command.
constexpr std::string_view MISQUOTED = "'\",\n";

bool isExecutableFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The mail program may run for as long as the user writes; once nobody is left to hear its
// status it is only collected, to leave no zombie behind.
void collectInBackground(pid_t pid) {
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) == -1 && errno == EINTR) {
    }
  }).detach();
}

// The file's own name with every misquoted character (and any other control character) made
// plain, so that the mail shows a name the user recognises.
std::string plainName(const std::string& path) {
  std::string name = fs::path(path).filename().string();
  for (char& c : name) {
    if (MISQUOTED.find(c) != std::string_view::npos || static_cast<unsigned char>(c) < 0x20) {
      c = '_';
    }
  }
  return name.empty() || name == "." || name == ".." ? std::string("attachment") : name;
}

// A private folder (only we may look in) holding a link called `plainName` to the file.
Result<std::string> linkWithPlainName(const std::string& path, std::string& folder) {
  std::error_code ec;
  const fs::path target = fs::absolute(path, ec);
  if (ec) return makeError("cannot attach \"" + path + "\": " + ec.message());
  std::string base = fs::temp_directory_path(ec).string();
  if (ec || base.empty() || XdgEmailComposer::needsPlainName(base)) base = "/tmp";
  std::string pattern = base + "/vexelon-mail-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) {
    return makeError("cannot attach \"" + path + "\": " + std::strerror(errno));
  }
  folder = pattern;
  const std::string link = folder + "/" + plainName(path);
  if (::symlink(target.c_str(), link.c_str()) != 0) {
    const int err = errno;
    fs::remove_all(folder, ec);
    folder.clear();
    return makeError("cannot attach \"" + path + "\": " + std::strerror(err));
  }
  return link;
}

std::string readAll(int fd) {
  std::string text;
  char chunk[4096];
  off_t at = 0;
  while (text.size() < XdgEmailComposer::MAX_OUTPUT) {
    const ssize_t n = ::pread(fd, chunk, sizeof chunk, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(chunk,
                std::min(static_cast<size_t>(n), XdgEmailComposer::MAX_OUTPUT - text.size()));
    at += n;
  }
  return text;
}

// xdg-email's exit codes, as its manual gives them.
std::string failureReason(int status) {
  if (!WIFEXITED(status)) return "xdg-email was stopped";
  switch (WEXITSTATUS(status)) {
    case 1:
      return "xdg-email did not understand its command line";
    case 2:
      return "xdg-email could not find the attachment";
    case 3:
      return "no mail program is set up";
    case 4:
      return "the mail program could not be opened";
    default:
      return "xdg-email failed with status " + std::to_string(WEXITSTATUS(status));
  }
}

}  // namespace

XdgEmailComposer::~XdgEmailComposer() {
  for (const Running& r : _running) {
    if (r.output >= 0) ::close(r.output);
    collectInBackground(r.pid);
  }
}

bool XdgEmailComposer::needsPlainName(std::string_view path) {
  return path.find_first_of(MISQUOTED) != std::string_view::npos;
}

bool XdgEmailComposer::isSupported() const {
  return !findOnPath(PROGRAM).empty();
}

std::string XdgEmailComposer::findOnPath(std::string_view name) {
  if (name.empty() || name.find('/') != std::string_view::npos) return {};
  const char* path = std::getenv("PATH");
  if (path == nullptr) return {};
  std::string_view rest(path);
  while (!rest.empty()) {
    const size_t colon = rest.find(':');
    const std::string_view folder = rest.substr(0, colon);
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    if (folder.empty()) continue;
    std::string candidate(folder);
    if (candidate.back() != '/') candidate += '/';
    candidate += name;
    if (isExecutableFile(candidate)) return candidate;
  }
  return {};
}

Result<std::vector<std::string>> XdgEmailComposer::arguments(const MailMessage& message) {
  if (!message.to.empty() && message.to.front() == '-') {
    return makeError("\"" + message.to + "\" is not an e-mail address");
  }
  std::vector<std::string> args{"--utf8"};
  if (!message.subject.empty()) {
    args.insert(args.end(), {"--subject", message.subject});
  }
  if (!message.body.empty()) {
    args.insert(args.end(), {"--body", message.body});
  }
  if (!message.attachmentPath.empty()) {
    struct stat st {};
    if (::stat(message.attachmentPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        ::access(message.attachmentPath.c_str(), R_OK) != 0) {
      return makeError("cannot attach \"" + message.attachmentPath + "\": not a readable file");
    }
    args.insert(args.end(), {"--attach", message.attachmentPath});
  }
  if (!message.to.empty()) args.push_back(message.to);
  return args;
}

Status XdgEmailComposer::compose(const MailMessage& message) {
  const std::string program = findOnPath(PROGRAM);
  if (program.empty()) {
    return makeError("cannot open an e-mail: xdg-email is not installed");
  }
  // Checked on the user's own path, so that an error names the file they know.
  Result<std::vector<std::string>> args = arguments(message);
  if (!args) return args.error();
  std::string linkFolder;
  if (needsPlainName(message.attachmentPath)) {
    Result<std::string> link = linkWithPlainName(message.attachmentPath, linkFolder);
    if (!link) return link.error();
    MailMessage linked = message;
    linked.attachmentPath = std::move(link).value();
    args = arguments(linked);
    if (!args) {
      std::error_code ec;
      fs::remove_all(linkFolder, ec);
      return args.error();
    }
  }
  const auto forget = [&linkFolder] {
    std::error_code ec;
    if (!linkFolder.empty()) fs::remove_all(linkFolder, ec);
  };
  std::vector<char*> argv;
  argv.reserve(args->size() + 2);
  argv.push_back(const_cast<char*>(program.c_str()));
  for (std::string& a : *args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // Its output and its errors go to a file in memory, read into the log when it ends.
  const int output = ::memfd_create("xdg-email-output", MFD_CLOEXEC);
  if (output < 0) {
    forget();
    return makeError(std::string("cannot start xdg-email: ") + std::strerror(errno));
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, output, STDERR_FILENO);
  pid_t pid = 0;
  const int rc = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    ::close(output);
    forget();
    return makeError(std::string("cannot start xdg-email: ") + std::strerror(rc));
  }
  _running.push_back({pid, output, message, std::move(linkFolder)});
  return Ok{};
}

void XdgEmailComposer::poll() {
  std::vector<MailHandOff> ended;
  for (auto it = _running.begin(); it != _running.end();) {
    int status = 0;
    pid_t got = 0;
    do {
      got = ::waitpid(it->pid, &status, WNOHANG);
    } while (got < 0 && errno == EINTR);
    if (got == 0) {
      ++it;
      continue;
    }
    MailHandOff handOff{std::move(it->message), Ok{}, readAll(it->output)};
    ::close(it->output);
    if (got < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      handOff.outcome =
          makeError(got < 0 ? std::string("xdg-email was lost: ") + std::strerror(errno)
                            : failureReason(status));
      // The mail program never had the link; one that has it may read it later.
      std::error_code ec;
      if (!it->linkFolder.empty()) fs::remove_all(it->linkFolder, ec);
    }
    ended.push_back(std::move(handOff));
    it = _running.erase(it);
  }
  // A handler may compose again: the list is not walked while they run.
  for (const MailHandOff& handOff : ended) {
    if (const auto handler = onFinished) handler(handOff);
  }
}

}  // namespace vexelon
