#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing.
set -euo pipefail
pkgs=(cmake ninja-build g++ pkg-config python3
      libgtest-dev libgmock-dev libbenchmark-dev
      # BLAS/LAPACK: Debian's OpenBLAS, serial flavour, linked by path (cmake/Belvane.cmake);
      # liblapacke-dev for the lapack.h declarations
      libopenblas-serial-dev liblapack-dev libblas-dev liblapacke-dev libeigen3-dev
      libsuitesparse-dev libproj-dev proj-data proj-bin
      clang libclang-rt-14-dev
      # the window layer's display back end
      libgtk-3-dev
      # test-only: a private X display driven as a user would, and screenshots
      xvfb xauth openbox xdotool x11-utils imagemagick fonts-dejavu-core
      # the viewer's drawing library
      libcairo2-dev
      # the managed subordinate windows: the Mono runtime to embed, its C# compiler and toolkit
      mono-devel libmono-2.0-dev libmono-system-windows-forms4.0-cil libgdiplus libx11-dev
      # test-only: independent readers of the viewer's PostScript and DXF exports
      ghostscript python3-ezdxf
      # test-only: independent references for the relative orientations
      libopencv-calib3d-dev libceres-dev
      # test-only: an XML parser of its own for the orientation files
      libxml2-utils
      # test-only: the HTML report in a real browser and an HTML checker
      chromium tidy fonts-dejavu-core
      # test-only: plain TeX and a PDF reader for the TeX report sources (calibration, residuals, PDF report)
      texlive-base texlive-binaries poppler-utils)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}" >&2
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get -o DPkg::Lock::Timeout=900 update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends "${missing[@]}" </dev/null
fi
