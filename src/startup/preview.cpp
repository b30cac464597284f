#include "startup/preview.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "engine/convert.h"
#include "engine/host.h"
#include "engine/session.h"
#include "engine/texts.h"
#include "files/naming.h"
#include "startup/commands.h"

namespace quorvelin {

namespace detail {

std::string raw_view(std::string_view sample) {
  std::string out;
  out.reserve(sample.size() + 64);
  for (const char c : sample) {
    switch (c) {
      case kCR:
        out += "<cr> ";
        break;
      case kLF:
        out += "<lf> ";
        break;
      case kVT:
        out += "<FMP cr> ";
        break;
      case kGS:
        out += "<FMP sep> ";
        break;
      default:
        out += c;
        break;
    }
  }
  return out;
}

}  // namespace detail

namespace {

namespace fs = std::filesystem;

PreviewResult not_shown(Session& session, PreviewStatus status, FileError error) {
  if (status == PreviewStatus::NotFound) {
    session.w.Meldung = input_not_found_message(error.path);
  } else {
    session.w.Meldung =
        "Die Eingabedatei '" + error.path + "' kann nicht gelesen werden: " + error.reason;
  }
  PreviewResult result;
  result.status = status;
  result.error = std::move(error);
  return result;
}

std::error_code last_errno(int saved) {
  return {saved, std::generic_category()};
}

}  // namespace

std::string input_not_found_message(std::string_view path) {
  std::string text = "Die Eingabedatei '";
  text += path;
  text += "' wurde nicht gefunden!";
  return text;
}

PreviewResult vorschau(Session& session, Host& host) {
  WindowState& w = session.w;
  const std::string path = w.PfadInput;
  const fs::path fs_path(path);

  // Look before opening: the preview reads what is there and never creates anything.
  std::error_code ec;
  const fs::file_status status = fs::status(fs_path, ec);
  if (status.type() == fs::file_type::not_found) {
    return not_shown(session, PreviewStatus::NotFound,
                     file_error(path, std::make_error_code(std::errc::no_such_file_or_directory)));
  }
  if (ec) return not_shown(session, PreviewStatus::Unreadable, file_error(path, ec));
  if (fs::is_directory(status)) {
    return not_shown(session, PreviewStatus::Unreadable,
                     file_error(path, std::make_error_code(std::errc::is_a_directory)));
  }
  // Only regular files have a length; asking first also keeps a pipe from blocking the open.
  const std::uintmax_t length = fs::file_size(fs_path, ec);
  if (ec) return not_shown(session, PreviewStatus::Unreadable, file_error(path, ec));

  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    const int saved = errno;
    return not_shown(session, PreviewStatus::Unreadable, file_error(path, last_errno(saved)));
  }
  std::array<char, kPreviewBytes> buffer{};
  const std::size_t wanted =
      static_cast<std::size_t>(std::min<std::uintmax_t>(length, kPreviewBytes));
  const std::size_t got = std::fread(buffer.data(), 1, wanted, file);
  if (got < wanted && std::ferror(file) != 0) {
    const int saved = errno;
    std::fclose(file);
    return not_shown(session, PreviewStatus::Unreadable, file_error(path, last_errno(saved)));
  }
  std::fclose(file);
  const std::string_view sample(buffer.data(), got);

  w.Infilename = displayed_file_name(path);
  w.LaengeInput = length_text(length, session.locale);

  const bool cut = got < length;
  const detail::TextEncoding encoding = detail::sample_encoding(sample, cut);
  w.Inputtext = detail::display_text(detail::raw_view(sample), encoding, cut);

  // Each preview converts from a clean state, whatever was previewed or run before.
  session.conv.ergaenzt = 0;
  session.conv.letztes = kNoChar;
  const std::string converted = convert(session, sample);
  w.Outputtext = detail::display_text(converted, encoding, cut);
  if (session.conv.ergaenzt > 0) host.paint_status();

  // Detection only ever switches options on.
  const auto crs = std::count(sample.begin(), sample.end(), kCR);
  const auto lfs = std::count(sample.begin(), sample.end(), kLF);
  if (crs == 0 && lfs > 0) w.Zeilenvorschuebe = true;
  if (crs == 0 && lfs == 0) {
    if (!w.FixeLaenge) {
      w.FixeLaenge = true;
      on_fixe_laenge_click(session, host);
    }
    w.Reclen = "128";
  }

  PreviewResult result;
  result.length = length;
  return result;
}

}  // namespace quorvelin
