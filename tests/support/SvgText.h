#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace vexelon::testing {

struct SvgElement {
  std::string name;
  std::map<std::string, std::string> attributes;

  // Empty when absent.
  std::string operator[](const std::string& key) const {
    const auto it = attributes.find(key);
    return it == attributes.end() ? std::string() : it->second;
  }
  double number(const std::string& key) const { return std::strtod((*this)[key].c_str(), nullptr); }
};

struct SvgText {
  SvgElement root;
  std::vector<SvgElement> shapes;
};

// Reads the SVG writer's one form: the XML declaration, the <svg> start tag, one empty element
// per line, the end tag. Anything else (a stray character, an unquoted or unescaped value) fails
// the test, which makes this a well-formedness check too.
inline SvgText parseSvg(const std::string& text) {
  static const std::regex TAG(R"re(<([a-z]+)((?: [a-zA-Z:-]+="[^"<&]*")*)(/?)>)re");
  static const std::regex ATTRIBUTE(R"re(([a-zA-Z:-]+)="([^"]*)")re");
  SvgText svg;
  std::istringstream lines(text);
  std::string line;
  EXPECT_TRUE(std::getline(lines, line) && line == R"(<?xml version="1.0" encoding="UTF-8"?>)");
  bool open = false, closed = false;
  while (std::getline(lines, line)) {
    EXPECT_FALSE(closed) << "after the end tag: " << line;
    if (line == "</svg>") {
      closed = true;
      continue;
    }
    std::smatch m;
    if (!std::regex_match(line, m, TAG)) {
      ADD_FAILURE() << "not an element: " << line;
      continue;
    }
    SvgElement e{m[1], {}};
    const std::string attributes = m[2];
    for (std::sregex_iterator it(attributes.begin(), attributes.end(), ATTRIBUTE), end; it != end;
         ++it) {
      EXPECT_TRUE(e.attributes.emplace((*it)[1], (*it)[2]).second) << "repeated: " << line;
    }
    const bool empty = m[3] == "/";
    if (!open) {
      EXPECT_TRUE(e.name == "svg" && !empty) << line;
      EXPECT_EQ(e["xmlns"], "http://www.w3.org/2000/svg");
      svg.root = e;
      open = true;
    } else {
      EXPECT_TRUE(empty) << line;
      svg.shapes.push_back(e);
    }
  }
  EXPECT_TRUE(closed && text.back() == '\n');
  return svg;
}

struct PathCommand {
  char op = 0;
  std::vector<double> numbers;
};

// Path data split into its commands and their numbers.
inline std::vector<PathCommand> pathCommands(const std::string& d) {
  static const std::regex TOKEN(R"([A-Za-z]|-?[0-9]*\.?[0-9]+)");
  std::vector<PathCommand> out;
  for (std::sregex_iterator it(d.begin(), d.end(), TOKEN), end; it != end; ++it) {
    const std::string token = it->str();
    if (std::isalpha(static_cast<unsigned char>(token[0]))) {
      out.push_back({token[0], {}});
    } else if (!out.empty()) {
      out.back().numbers.push_back(std::strtod(token.c_str(), nullptr));
    }
  }
  return out;
}

}  // namespace vexelon::testing
