// SPDX-License-Identifier: GPL-3.0-or-later
#include "Gallery.h"

#include <algorithm>

#include "Sarif.h"

namespace quorvel {

// Both kinds of quote are escaped, so the result fits in element text and in single- or
// double-quoted attributes. Every other byte, including non-ASCII, passes through unchanged.
std::string HtmlEscaped(const std::string& text) {
  std::string s;
  s.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        s += "&amp;";
        break;
      case '<':
        s += "&lt;";
        break;
      case '>':
        s += "&gt;";
        break;
      case '"':
        s += "&quot;";
        break;
      case '\'':
        s += "&#39;";
        break;
      default:
        s += c;
    }
  }
  return s;
}

void WriteGalleryPage(std::ostream& out, const std::vector<FileScan>& files,
                      const std::vector<std::string>& sourceLinks) {
  // The total is counted before anything is written, because the heading that holds it comes
  // before the first figure.
  std::size_t pictures = 0;
  for (const FileScan& f : files) pictures += f.Pictures.size();
  out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
         "<title>Pictures</title>\n<style>\n"
         "body{font-family:sans-serif;margin:1em;background:#fafafa}\n"
         "figure{display:inline-block;vertical-align:top;width:180px;margin:6px;padding:6px;background:#fff;"
         "border:1px solid #ccc}\n"
         ".pic{height:136px;display:flex;align-items:center;justify-content:center;"
         "background:repeating-conic-gradient(#ddd 0 25%,#fff 0 50%) 0 0/16px 16px}\n"
         ".pic img{image-rendering:pixelated;max-width:170px;max-height:130px}\n"
         "figcaption{font-size:12px;word-break:break-all}\n.none{color:#a00;font-size:12px;padding:4px}\n"
         "</style>\n</head>\n<body>\n<h1>"
      << pictures << " picture" << (pictures == 1 ? "" : "s") << " in " << files.size() << " file"
      << (files.size() == 1 ? "" : "s") << "</h1>\n";
  for (std::size_t i = 0; i < files.size(); ++i) {
    const FileScan& f = files[i];
    for (const TreePicture& p : f.Pictures) {
      out << "<figure>\n<div class=\"pic\">";
      if (!p.Thumbnail.empty()) {
        // Small pictures are shown larger, by whole steps, so their pixels stay sharp.
        const int step = std::max(1, 128 / std::max({p.ThumbnailWidth, p.ThumbnailHeight, 1}));
        out << "<img src=\"" << HtmlEscaped(p.Thumbnail) << "\" width=\"" << p.ThumbnailWidth * step << "\" height=\""
            << p.ThumbnailHeight * step << "\" alt=\"" << HtmlEscaped(p.Name) << "\">";
      } else {
        // Without a thumbnail, the figure shows the reason it was not drawn, or "not drawn" when
        // no reason was recorded.
        out << "<span class=\"none\">" << HtmlEscaped(p.ThumbnailProblem.empty() ? "not drawn" : p.ThumbnailProblem)
            << "</span>";
      }
      // sourceLinks is indexed by file, so it needs an entry for each file. The link text is the
      // file's own path with the picture's line, while the href is the relative link turned into a
      // URI.
      out << "</div>\n<figcaption><a href=\"" << HtmlEscaped(PathUri(sourceLinks[i])) << "\">" << HtmlEscaped(f.Path)
          << ":" << p.Line << "</a><br><b>" << HtmlEscaped(p.Name) << "</b><br>" << HtmlEscaped(p.Format);
      // The size appears only when both dimensions are known and positive.
      if (p.Width > 0 && p.Height > 0) out << " " << p.Width << "x" << p.Height;
      out << "</figcaption>\n</figure>\n";
    }
  }
  out << "</body>\n</html>\n";
}

}  // namespace quorvel
