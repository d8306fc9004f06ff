#include "regional.h"

#include <QDate>
#include <QLocale>
#include <QRegularExpression>
#include <QTime>

namespace vcl {

char DecimalSeparator() {
  QString point = QLocale().decimalPoint();
  return point.isEmpty() || point.at(0).unicode() > 0xFF ? '.' : static_cast<char>(point.at(0).unicode());
}

std::string DateToStr() { return DateToStr(QDate::currentDate()); }

std::string DateToStr(const QDate& date) {
  // The locale's numeric short format, with one-letter day and month fields
  // widened so that the positions of the digits do not move with the date.
  // The text is made of digits and separators only (the journal names are
  // built from it).
  QString format = QLocale().dateFormat(QLocale::ShortFormat);
  static const QRegularExpression day_name(QStringLiteral("d{3,}[,.]?\\s*"));
  static const QRegularExpression month_name(QStringLiteral("M{3,}"));
  static const QRegularExpression single_day(QStringLiteral("(?<!d)d(?!d)"));
  static const QRegularExpression single_month(QStringLiteral("(?<!M)M(?!M)"));
  // A format that writes the month's name has no numeric form of its own:
  // the day, month and year then take the usual numeric form.
  if (format.contains(month_name) || format.contains(day_name)) format = QStringLiteral("dd/MM/yyyy");
  format.replace(single_day, QStringLiteral("dd"));
  format.replace(single_month, QStringLiteral("MM"));
  QString text = QLocale().toString(date, format);
  static const QRegularExpression numeric(QStringLiteral("^[0-9./ -]+$"));
  if (text.size() < 8 || !numeric.match(text).hasMatch()) text = date.toString(QStringLiteral("dd/MM/yyyy"));
  QByteArray b = text.toLatin1();
  return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

std::string TimeToStr() { return TimeToStr(QTime::currentTime()); }

std::string TimeToStr(const QTime& time) {
  QByteArray b = time.toString(QStringLiteral("HH:mm:ss")).toLatin1();
  return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

}  // namespace vcl
