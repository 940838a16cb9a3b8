;; net-vane for SPICE netlists (*.sp, *.cir, *.spice) through eglot.
(require 'eglot)
(define-derived-mode spice-netlist-mode prog-mode "SPICE"
  "Major mode for SPICE netlists; net-vane checks and formats them."
  (setq-local comment-start "* "))
(add-to-list 'auto-mode-alist '("\\.\\(sp\\|cir\\|spice\\)\\'" . spice-netlist-mode))
(add-to-list 'eglot-server-programs '(spice-netlist-mode "net-vane"))
(setq-default eglot-workspace-configuration
              '(:netVane (:dialect "hspice"      ; "hspice", "ngspice" or "ltspice"
                          :libraryPaths []       ; directories for relative include paths
                          :include (:maxDepth 16)
                          :analysisMode "auto"   ; "auto", "full" or "extracted"
                          :extractedByteThreshold 16777216)))
(add-hook 'spice-netlist-mode-hook #'eglot-ensure)
