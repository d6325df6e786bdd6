#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/pdf/PdfDocument.h"
#include "support/RunProcess.h"

namespace vexelon::testing {

// Saves the document into `dir`, has qpdf check it, and returns qpdf's uncompressed rewrite
// (QDF, no object streams) for searching; empty when any step failed.
inline std::string checkedQdf(PdfDocument& pdf, const std::filesystem::path& dir) {
  auto bytes = pdf.save();
  EXPECT_TRUE(bytes.ok()) << (bytes.ok() ? "" : bytes.error().message);
  if (!bytes.ok()) return {};
  const std::filesystem::path in = dir / "doc.pdf";
  const std::filesystem::path out = dir / "doc.qdf";
  {
    std::ofstream file(in, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes->data()),
               static_cast<std::streamsize>(bytes->size()));
  }
  const auto check = runProcess({"/usr/bin/qpdf", "--check", in.string()});
  EXPECT_EQ(check.status, 0) << check.out << check.err;
  EXPECT_EQ(check.err, "");
  const auto qdf =
      runProcess({"/usr/bin/qpdf", "--qdf", "--object-streams=disable", in.string(), out.string()});
  EXPECT_EQ(qdf.status, 0) << qdf.err;
  std::ifstream file(out, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

}  // namespace vexelon::testing
