#!/usr/bin/env python3
"""A stand-in for the amateur tracking network's upload API, on 127.0.0.1 only.

PUT /amateur/telemetry (gzip JSON list) and PUT /amateur/listeners (JSON object)
are checked against amateur_schema.json beside this file; every request and
what became of it is appended to the store (JSON lines), which survives a
restart of the server on the same store:
  {"kind": "telemetry", "status": 200, "objects": [...], "stored": [...]}
  {"kind": "listener", "status": 200, "object": {...}}
  {"kind": ..., "schema_errors": ["..."]}     a request that failed the schema

PUT /_control with a JSON object tells it how to answer next:
  {"mode": "ok" | "500" | "429" | "huge" | "never" | "malformed" | "slow",
   "count": N          the mode for the next N telemetry requests, then "ok" (default: until told again)
   "retry_after": S    with 429
   "delay": S          with slow: seconds before answering 200
   "refuse_datetime": "..."  refuse (400) any batch holding an object of that datetime;
                       the batch's other objects are stored all the same}
The port is written to --port-file once the server listens.
"""
import argparse
import gzip
import json
import logging
import os
import threading
import time

import jsonschema
from flask import Flask, Response, request
from werkzeug.serving import make_server

HERE = os.path.dirname(os.path.abspath(__file__))
with open(os.path.join(HERE, "amateur_schema.json"), encoding="utf-8") as f:
    SCHEMAS = json.load(f)
CHECKER = jsonschema.FormatChecker()
TELEMETRY = jsonschema.Draft7Validator(SCHEMAS["telemetry"], format_checker=CHECKER)
LISTENER = jsonschema.Draft7Validator(SCHEMAS["listener"], format_checker=CHECKER)

app = Flask(__name__)
lock = threading.Lock()
control = {"mode": "ok"}
store_path = None


def record(entry):
    entry["at"] = time.time()  # when the server took the request (the benchmark's rate)
    with lock:
        with open(store_path, "a", encoding="utf-8") as f:
            f.write(json.dumps(entry) + "\n")


def iso_ok(text):
    # The network's form: YYYY-MM-DDTHH:MM:SS.ssssssZ
    try:
        time.strptime(text[:19], "%Y-%m-%dT%H:%M:%S")
    except (ValueError, TypeError):
        return False
    return isinstance(text, str) and text.endswith("Z")


def telemetry_errors(objects):
    errors = []
    if not isinstance(objects, list):
        return ["the body is not a JSON list"]
    for i, o in enumerate(objects):
        errors += ["[%d] %s" % (i, e.message) for e in TELEMETRY.iter_errors(o)]
        if isinstance(o, dict):
            if "upload_time" in o:
                errors.append("[%d] upload_time is the server's" % i)
            for key in ("time_received", "datetime"):
                if key in o and not iso_ok(o[key]):
                    errors.append("[%d] %s is not an ISO 8601 UTC time: %r" % (i, key, o[key]))
            if o.get("lat") == 0 and o.get("lon") == 0:
                errors.append("[%d] a position at 0,0" % i)
            if o.get("sats") == 0:
                errors.append("[%d] a position with 0 satellites" % i)
    return errors


def take_mode():
    with lock:
        mode = dict(control)
        if "count" in control:
            control["count"] -= 1
            if control["count"] <= 0:
                control.clear()
                control["mode"] = "ok"
                for key in ("refuse_datetime",):
                    if key in mode:
                        control[key] = mode[key]
        return mode


@app.route("/_control", methods=["PUT"])
def set_control():
    with lock:
        control.clear()
        control.update(json.loads(request.get_data()))
    return "ok"


@app.route("/amateur/telemetry", methods=["PUT"])
def telemetry():
    raw = request.get_data()
    errors = []
    if request.headers.get("Content-Encoding") != "gzip":
        errors.append("the body is not gzip-compressed")
    if not request.headers.get("Content-Type", "").startswith("application/json"):
        errors.append("Content-Type is not application/json")
    try:
        objects = json.loads(gzip.decompress(raw) if not errors else raw)
    except Exception as e:  # what an uploader must never send
        record({"kind": "telemetry", "schema_errors": errors + ["unreadable body: %s" % e]})
        return Response("unreadable body", status=400)
    errors += telemetry_errors(objects)
    if errors:
        record({"kind": "telemetry", "schema_errors": errors})
        return Response("schema: " + "; ".join(errors)[:500], status=400)
    mode = take_mode()
    m = mode.get("mode", "ok")
    if m == "500":
        record({"kind": "telemetry", "status": 500, "objects": objects, "stored": []})
        return Response("internal error", status=500)
    if m == "429":
        record({"kind": "telemetry", "status": 429, "objects": objects, "stored": []})
        headers = {"Retry-After": str(mode["retry_after"])} if "retry_after" in mode else {}
        return Response("slow down", status=429, headers=headers)
    refuse = mode.get("refuse_datetime")
    if refuse and any(o.get("datetime") == refuse for o in objects):
        stored = [o for o in objects if o.get("datetime") != refuse]
        record({"kind": "telemetry", "status": 400, "objects": objects, "stored": stored})
        return Response("1 of %d refused: datetime %s too old" % (len(objects), refuse), status=400)
    record({"kind": "telemetry", "status": 200, "objects": objects, "stored": objects})
    if m == "slow":
        time.sleep(float(mode.get("delay", 1)))
    if m == "huge":
        return Response(b"x" * (8 << 20), status=200)
    if m == "never":
        def forever():
            while True:
                yield b"still here " * 100
                time.sleep(0.01)
        return Response(forever(), status=200)
    if m == "malformed":
        return Response(b"\x00\xff{{[[ not json \x1b[31m", status=200)
    return Response("^v^ telm logged", status=200)


@app.route("/amateur/listeners", methods=["PUT"])
def listeners():
    try:
        o = json.loads(request.get_data())
    except Exception as e:
        record({"kind": "listener", "schema_errors": ["unreadable body: %s" % e]})
        return Response("unreadable body", status=400)
    errors = [e.message for e in LISTENER.iter_errors(o)]
    if errors:
        record({"kind": "listener", "schema_errors": errors})
        return Response("schema: " + "; ".join(errors)[:500], status=400)
    record({"kind": "listener", "status": 200, "object": o})
    return "Station Position successfully uploaded."


def main():
    global store_path
    p = argparse.ArgumentParser()
    p.add_argument("--port", type=int, default=0)
    p.add_argument("--port-file")
    p.add_argument("--store", required=True)
    a = p.parse_args()
    store_path = a.store
    logging.getLogger("werkzeug").setLevel(logging.ERROR)  # no line per request
    server = make_server("127.0.0.1", a.port, app, threaded=True)
    if a.port_file:
        tmp = a.port_file + ".tmp"
        with open(tmp, "w") as f:
            f.write(str(server.server_port))
        os.rename(tmp, a.port_file)
    server.serve_forever()


if __name__ == "__main__":
    main()
