/*
 * Paints the device frame scaled and centred, and turns mouse events into edits of the points or
 * the rectangle. Everything is stored in device pixels; to_device and to_widget convert through
 * picture_rect, so resizing the widget moves nothing. Press starts a drag, move updates it and
 * release finishes it, with dragged_ and drag_start_ holding the state between the events. Signals
 * tell the owner about each change.
 */
#include "capture_tool/window/screen_view.h"

#include <algorithm>
#include <cmath>

#include <QMouseEvent>
#include <QPainter>
#include <opencv2/imgproc.hpp>

#include "gui_adb/panel/panel_style.h"

namespace ravelin::capture {
namespace {

// Used both for painting a marker and for hitting it, so the clickable area matches the circle at
// any scale.
constexpr double MARKER_RADIUS = 9;  // widget pixels

}  // namespace

ScreenView::ScreenView(Mode mode, QWidget* parent) : QWidget(parent), mode_(mode) {
  // Without tracking, Qt sends move events only while a button is held, and the hover text would
  // stay still.
  setMouseTracking(true);
  setMinimumSize(480, 270);
}

// Each frame gets a new buffer, so a Mat that someone copied from frame() keeps its old pixels
// unchanged.
void ScreenView::set_frame(const cv::Mat& frame_bgr) {
  frame_ = frame_bgr.clone();
  cv::Mat rgb;
  cv::cvtColor(frame_, rgb, cv::COLOR_BGR2RGB);
  // This QImage only wraps the memory of rgb, which is gone at the end of the function, hence the
  // deep copy. The step is passed because QImage would otherwise assume rows aligned to four
  // bytes.
  image_ =
      QImage(rgb.data, rgb.cols, rgb.rows, static_cast<qsizetype>(rgb.step), QImage::Format_RGB888)
          .copy();
  // A rectangle that sticks out of the new frame is dropped, not cut down: x 1200 with width 100
  // on a frame 1280 wide overlaps in only 80 columns, so the two differ.
  if (selection_ && (*selection_ & cv::Rect(0, 0, frame_.cols, frame_.rows)) != *selection_) {
    selection_.reset();
    emit selection_changed();
  }
  update();
}

void ScreenView::set_points(std::vector<cv::Point> points) {
  points_ = std::move(points);
  update();
  emit points_changed();
}

void ScreenView::set_reference_points(std::vector<cv::Point> points) {
  reference_ = std::move(points);
  update();
}

// The smaller of the two scales fits the whole picture in. A 1600x900 image in an 800x600 widget
// gets min(0.5, 0.667) = 0.5, so it is 800x450 and starts at (0, 75).
QRectF ScreenView::picture_rect() const {
  if (image_.isNull()) return {};
  const double scale = std::min(width() / static_cast<double>(image_.width()),
                                height() / static_cast<double>(image_.height()));
  const double w = image_.width() * scale, h = image_.height() * scale;
  return {(width() - w) / 2, (height() - h) / 2, w, h};
}

std::optional<cv::Point> ScreenView::to_device(QPointF widget) const {
  const QRectF picture = picture_rect();
  if (picture.isEmpty() || !picture.contains(widget)) return std::nullopt;
  const double scale = picture.width() / image_.width();
  const int x = static_cast<int>((widget.x() - picture.left()) / scale);
  const int y = static_cast<int>((widget.y() - picture.top()) / scale);
  // QRectF::contains accepts the right and bottom edges, where the division gives one pixel too
  // many: widget x 800 at scale 0.5 is 1600, clamped to 1599.
  return cv::Point(std::clamp(x, 0, image_.width() - 1), std::clamp(y, 0, image_.height() - 1));
}

// The half aims at the pixel's centre, so converting back gives the same pixel: at scale 0.5, x 10
// becomes 5.25 and then 10.5, cut to 10.
QPointF ScreenView::to_widget(cv::Point device) const {
  const QRectF picture = picture_rect();
  const double scale = picture.isEmpty() ? 1.0 : picture.width() / image_.width();
  return {picture.left() + (device.x + 0.5) * scale, picture.top() + (device.y + 0.5) * scale};
}

// Searches from the last point to the first, because later markers are painted over earlier ones
// and the topmost should be hit.
std::optional<std::size_t> ScreenView::marker_at(QPointF widget) const {
  for (std::size_t i = points_.size(); i-- > 0;) {
    const QPointF at = to_widget(points_[i]);
    if (std::hypot(at.x() - widget.x(), at.y() - widget.y()) <= MARKER_RADIUS) return i;
  }
  return std::nullopt;
}

void ScreenView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor(gui::LOG_BG));
  if (image_.isNull()) return;
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(picture_rect(), image_);
  painter.setRenderHint(QPainter::Antialiasing);

  // Reference points come before the brush is set, so they are bare outlines, and the real markers
  // cover them.
  painter.setPen(QPen(QColor(255, 255, 255, 90), 1, Qt::DashLine));
  for (const cv::Point& p : reference_) painter.drawEllipse(to_widget(p), 5.0, 5.0);

  painter.setFont(gui::panel_font(gui::FONT_SMALL_BOLD));
  for (std::size_t i = 0; i < points_.size(); ++i) {
    const QPointF at = to_widget(points_[i]);
    painter.setPen(QPen(QColor(gui::WHITE), 2));
    painter.setBrush(QColor(gui::ACCENT));
    painter.drawEllipse(at, MARKER_RADIUS, MARKER_RADIUS);
    painter.drawText(QRectF(at.x() - MARKER_RADIUS, at.y() - MARKER_RADIUS, 2 * MARKER_RADIUS,
                            2 * MARKER_RADIUS),
                     Qt::AlignCenter, QString::number(i + 1));
  }
  if (selection_) {
    const QPointF a = to_widget(selection_->tl());
    const QPointF b = to_widget(selection_->br());
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(gui::GREEN), 2));
    painter.drawRect(QRectF(a, b));
  }
}

void ScreenView::mousePressEvent(QMouseEvent* event) {
  const QPointF at = event->position();
  if (mode_ == Mode::points) {
    const auto marker = marker_at(at);
    if (event->button() == Qt::RightButton) {
      if (marker) {
        points_.erase(points_.begin() + static_cast<std::ptrdiff_t>(*marker));
        update();
        emit points_changed();
      }
    } else if (event->button() == Qt::LeftButton) {
      // A press on a marker grabs it, so no second point can be added there by clicking.
      if (marker) {
        dragged_ = marker;
      } else if (const auto device = to_device(at)) {
        points_.push_back(*device);
        update();
        emit points_changed();
      }
    }
  } else if (mode_ == Mode::rectangle && event->button() == Qt::LeftButton) {
    // A press outside the picture leaves drag_start_ empty, and no rectangle is begun.
    drag_start_ = to_device(at);
    drag_moved_ = false;
  }
}

void ScreenView::mouseMoveEvent(QMouseEvent* event) {
  const auto device = to_device(event->position());
  if (device) {
    // A device position exists only once set_frame has filled both the image and frame_, so the
    // pixel can be read. Channels are stored as BGR and are printed in reverse.
    const cv::Vec3b bgr = frame_.at<cv::Vec3b>(device->y, device->x);
    emit hovered(QString("%1,%2  #%3%4%5")
                     .arg(device->x)
                     .arg(device->y)
                     .arg(bgr[2], 2, 16, QChar('0'))
                     .arg(bgr[1], 2, 16, QChar('0'))
                     .arg(bgr[0], 2, 16, QChar('0')));
  } else {
    emit hovered(QString());
  }
  // While the mouse is off the picture, the dragged marker or corner stays at its last place
  // inside.
  if (dragged_ && device) {
    points_[*dragged_] = *device;
    update();
    emit points_changed();
  } else if (drag_start_ && device && (drag_moved_ || *device != *drag_start_)) {
    drag_moved_ = true;
    const cv::Point a = *drag_start_, b = *device;
    // The second corner is exclusive, hence the added one: a drag between (10, 20) and (14, 22),
    // in either direction, gives 5x3 at (10, 20) and includes both end pixels.
    selection_ = cv::Rect(cv::Point(std::min(a.x, b.x), std::min(a.y, b.y)),
                          cv::Point(std::max(a.x, b.x) + 1, std::max(a.y, b.y) + 1));
    update();
    emit selection_changed();
  }
}

void ScreenView::mouseReleaseEvent(QMouseEvent* event) {
  const bool drawing = drag_start_.has_value();
  // The release is handled as a last move, so the final position counts even if no move event came
  // for it.
  if (dragged_ || drawing) mouseMoveEvent(event);
  if (drawing && !drag_moved_) {
    // A click without a drag marks nothing: an empty rectangle, refused with its reason.
    selection_ = cv::Rect(*drag_start_, cv::Size(0, 0));
    update();
    emit selection_changed();
  }
  dragged_.reset();
  drag_start_.reset();
  if (drawing && selection_) emit selection_finished();
}

}  // namespace ravelin::capture
