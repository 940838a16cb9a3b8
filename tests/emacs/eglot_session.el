;;; eglot_session.el --- headless Emacs drives the real server through eglot  -*- lexical-binding: t -*-

;; Loads the README's set-up (examples/editors/net-vane.el), opens a netlist that includes
;; another file, and checks what an editor user sees: eglot connected to net-vane, the
;; diagnostics in flymake, and whole-buffer formatting written back to disk.
;; Run as: emacs --batch -Q -l eglot_session.el, with NET_VANE_BINARY and NET_VANE_EMACS_SETUP set.

(require 'cl-lib)

(defvar eglot-session-failures nil)

(defun eglot-session-check (condition what)
  (unless condition
    (push what eglot-session-failures)))

(defun eglot-session-wait (predicate seconds)
  "Let Emacs read the server's output until PREDICATE holds or SECONDS pass; return PREDICATE's value."
  (let ((deadline (+ (float-time) seconds))
        value)
    (while (and (not (setq value (funcall predicate)))
                (< (float-time) deadline))
      (accept-process-output nil 0.05))
    value))

(defun eglot-session-write (path lines)
  (with-temp-file path
    (insert (mapconcat #'identity lines "\n"))))

(defun eglot-session-read (path)
  (with-temp-buffer
    (insert-file-contents-literally path)
    (buffer-string)))

(defun eglot-session-in (dir)
  (eglot-session-write (concat dir "amp.sp")
                       '("* amplifier cell" ".subckt amp in out" "R1 in out 1k" ".ends amp" ""))
  (let ((top (concat dir "top.sp")))
    (eglot-session-write top '("* top level"
                               ".include amp.sp"
                               ".model nch nmos level=1"
                               "M1 d g 0 0 nch w=1u l=1u"
                               "X1 in out amp"
                               "X2 a   b  missing_cell"
                               ".end"
                               ""))
    (find-file top)
    (eglot-session-check (eq major-mode 'spice-netlist-mode)
                         (format "the netlist opens in %s" major-mode))
    ;; eglot-ensure connects once the command that opened the file ends.
    (run-hooks 'post-command-hook)
    (unless (eglot-session-wait (lambda () (and (eglot-current-server) eglot--managed-mode)) 60)
      (error "eglot did not connect to net-vane"))
    (eglot-session-check (equal (process-command (jsonrpc--process (eglot-current-server)))
                                '("net-vane"))
                         "eglot runs the set-up's command")
    (flymake-start)
    (eglot-session-check (eglot-session-wait #'flymake-diagnostics 60) "diagnostics were published")
    (let ((diagnostics (flymake-diagnostics)))
      (eglot-session-check (= (length diagnostics) 1)
                           (format "exactly one diagnostic, got %d" (length diagnostics)))
      (when diagnostics
        (let ((diagnostic (car diagnostics)))
          (eglot-session-check
           (string-suffix-p "'missing_cell' is not defined as a model or subcircuit"
                            (flymake-diagnostic-text diagnostic))
           (format "unknown-model message, got %s" (flymake-diagnostic-text diagnostic)))
          (eglot-session-check (= (line-number-at-pos (flymake-diagnostic-beg diagnostic)) 6)
                               "diagnostic on line 6")
          (eglot-session-check (eq (flymake-diagnostic-type diagnostic) 'eglot-warning)
                               (format "diagnostic is a warning, got %s"
                                       (flymake-diagnostic-type diagnostic))))))

    (eglot-format-buffer)
    (save-buffer)
    (let ((expected (mapconcat #'identity
                               '("* top level"
                                 ".INCLUDE amp.sp"
                                 ".MODEL nch nmos level=1"
                                 "M1 d  g   0            0 nch w=1u l=1u"
                                 "X1 in out amp"
                                 "X2 a  b   missing_cell"
                                 ".END"
                                 "")
                               "\n"))
          (written (eglot-session-read top)))
      (eglot-session-check (equal written expected) (format "formatted file on disk:\n%s" written)))

    (eglot-shutdown (eglot-current-server) nil 60)))

(defun eglot-session-run ()
  (let ((binary (or (getenv "NET_VANE_BINARY") (error "NET_VANE_BINARY is not set")))
        (setup (or (getenv "NET_VANE_EMACS_SETUP") (error "NET_VANE_EMACS_SETUP is not set")))
        (dir (file-name-as-directory (make-temp-file "net-vane-eglot" t))))
    ;; -Q leaves out Debian's add-on packages; a user's Emacs activates them at start-up.
    (unless (require 'eglot nil t)
      (require 'package)
      (add-to-list 'package-directory-list "/usr/share/emacs/site-lisp/elpa")
      (package-initialize))
    ;; A loaded machine may answer slowly: wait long rather than fail.
    (setq jsonrpc-default-request-timeout 60
          eglot-connect-timeout 60)
    ;; The set-up finds "net-vane" on the path, as a user's does: it must be the binary under test.
    (eglot-session-check (equal (executable-find "net-vane") binary)
                         (format "net-vane on the path is %s" (executable-find "net-vane")))
    (load setup nil t)

    (unwind-protect (eglot-session-in dir)
      (delete-directory dir t))))

(condition-case err
    (eglot-session-run)
  (error (push (format "error: %s" (error-message-string err)) eglot-session-failures)))
(if eglot-session-failures
    (progn
      (princ (format "emacs session failed:\n  %s\n"
                     (mapconcat #'identity (reverse eglot-session-failures) "\n  "))
             #'external-debugging-output)
      (kill-emacs 1))
  (princ "emacs session: all checks passed\n")
  (kill-emacs 0))
