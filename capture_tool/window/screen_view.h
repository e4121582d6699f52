#pragma once
// The live device screen, scaled to fit, with device-pixel coordinates under the mouse. In the
// points mode a click adds a drop point, a drag moves one and a right-click removes it; in the
// rectangle mode a drag marks the crop.
#include <optional>
#include <vector>

#include <QImage>
#include <QWidget>
#include <opencv2/core.hpp>

namespace ravelin::capture {

class ScreenView : public QWidget {
  Q_OBJECT

 public:
  enum class Mode { look, points, rectangle };

  explicit ScreenView(Mode mode, QWidget* parent = nullptr);

  void set_frame(const cv::Mat& frame_bgr);
  const cv::Mat& frame() const { return frame_; }

  void set_points(std::vector<cv::Point> points);
  const std::vector<cv::Point>& points() const { return points_; }
  // Drawn faintly, for reference.
  void set_reference_points(std::vector<cv::Point> points);

  const std::optional<cv::Rect>& selection() const { return selection_; }

  // The device pixel under a widget position, or nothing outside the picture.
  std::optional<cv::Point> to_device(QPointF widget) const;
  QPointF to_widget(cv::Point device) const;

 signals:
  void points_changed();
  void selection_changed();
  void selection_finished();          // the mouse let go of a drawn rectangle
  void hovered(const QString& text);  // "x,y  #rrggbb", or empty off the picture

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QRectF picture_rect() const;
  std::optional<std::size_t> marker_at(QPointF widget) const;

  Mode mode_;
  cv::Mat frame_;
  QImage image_;
  std::vector<cv::Point> points_;
  std::vector<cv::Point> reference_;
  std::optional<std::size_t> dragged_;
  std::optional<cv::Point> drag_start_;
  bool drag_moved_ = false;  // the drag has left the pixel it started on
  std::optional<cv::Rect> selection_;
};

}  // namespace ravelin::capture
