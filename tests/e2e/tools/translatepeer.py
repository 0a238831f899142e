#!/usr/bin/env python3
"""A translation server on 127.0.0.1:PORT for end-to-end tests.
  translatepeer.py PORT LOG
Answers /detect with English and /translate with a fixed text; writes "listening" to LOG once
ready, then one line per request: "request PATH BODY" (the body on one line)."""
import http.server
import json
import sys

port, log = int(sys.argv[1]), sys.argv[2]


class Handler(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", 0)))
        with open(log, "a") as f:
            f.write("request %s %s\n" % (self.path, body.decode(errors="replace").replace("\n", " ")))
        if self.path.endswith("/detect"):
            answer = [{"language": "en", "confidence": 0.9}]
        else:
            answer = {"translatedText": "译文一行"}
        data = json.dumps(answer).encode()
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def log_message(self, *args):
        pass


server = http.server.HTTPServer(("127.0.0.1", port), Handler)
with open(log, "a") as f:
    f.write("listening\n")
server.serve_forever()
