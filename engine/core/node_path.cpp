/*
 * Splits path text at slashes and rebuilds it in one normal form: "/root//Global/" gives the names
 * root and Global and the text "/root/Global".
 */
#include "engine/core/node_path.h"

namespace engine {

NodePath::NodePath(std::string_view text) {
  absolute_ = !text.empty() && text.front() == '/';
  size_t i = 0;
  while (i < text.size()) {
    size_t j = text.find('/', i);
    if (j == std::string_view::npos) j = text.size();
    if (j > i) names_.emplace_back(text.substr(i, j - i));
    i = j + 1;
  }
  std::string out;
  for (size_t k = 0; k < names_.size(); ++k) {
    if (k || absolute_) out.push_back('/');
    out.append(names_[k]);
  }
  // A path of slashes alone has no names but stays absolute, as "/".
  if (absolute_ && out.empty()) out.push_back('/');
  text_ = std::move(out);
}

}  // namespace engine
