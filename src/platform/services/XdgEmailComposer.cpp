#include "platform/services/XdgEmailComposer.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

extern char** environ;

namespace vexelon {
namespace {

bool isExecutableFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The mail program may run for as long as the user writes; its exit status tells nothing the
// user has not seen, so it is only collected, to leave no zombie behind.
void collectInBackground(pid_t pid) {
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) == -1 && errno == EINTR) {
    }
  }).detach();
}

}  // namespace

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
  Result<std::vector<std::string>> args = arguments(message);
  if (!args) return args.error();
  std::vector<char*> argv;
  argv.reserve(args->size() + 2);
  argv.push_back(const_cast<char*>(program.c_str()));
  for (std::string& a : *args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int rc = ::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
  if (rc != 0) {
    return makeError(std::string("cannot start xdg-email: ") + std::strerror(rc));
  }
  collectInBackground(pid);
  return Ok{};
}

}  // namespace vexelon
