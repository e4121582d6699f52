"""The same reading as `ravelin-read find FRAME TEMPLATE` with OpenCV's Python binding."""
import sys

import cv2

frame = cv2.imread(sys.argv[1], cv2.IMREAD_COLOR)
templ = cv2.imread(sys.argv[2], cv2.IMREAD_COLOR)
scores = cv2.matchTemplate(frame, templ, cv2.TM_CCOEFF_NORMED)
_, best, _, (left, top) = cv2.minMaxLoc(scores)
height, width = templ.shape[:2]
if best >= 0.75:
    print(left + width // 2, top + height // 2, f"{best:.6f}")
else:
    print(f"none {best:.6f}")
