"""The MIME types of the files the program makes snippets of by default or
measures: those a desktop might open it for."""

TYPES = ["application/zip", "application/x-lha", "image/png", "image/jpeg",
         "image/gif", "image/bmp", "image/webp", "image/avif", "image/heif",
         "image/tiff", "image/vnd.microsoft.icon", "image/svg+xml"]
