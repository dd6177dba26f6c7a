// Qt values as text, so that a failed comparison shows them legibly.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <string>

namespace testing_support {

inline std::string S(const QString& s) { return s.toStdString(); }
inline std::string S(const QRect& r) {
  return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) +
         "x" + std::to_string(r.height());
}
inline std::string S(const QSize& z) {
  return std::to_string(z.width()) + "x" + std::to_string(z.height());
}
inline std::string S(const QPoint& p) {
  return std::to_string(p.x()) + "," + std::to_string(p.y());
}

}  // namespace testing_support
