#!/usr/bin/python3
"""A gate in front of a tracker, for benchmarks that take the tracker away:
forwards TCP connections from LISTEN to TARGET while the file STATE reads
"open", and refuses them (it stops listening) while it reads "closed". Each
connection it forwards is logged as "SECONDS_SINCE_EPOCH SOURCE_ADDRESS".

    tracker-gate.py LISTEN_HOST:PORT TARGET_HOST:PORT STATE LOG
"""
import asyncio
import sys
import time
from pathlib import Path


async def pipe(reader, writer):
    try:
        while data := await reader.read(65536):
            writer.write(data)
            await writer.drain()
    except ConnectionError:
        pass
    finally:
        writer.close()


async def main():
    listen, target, state, log_path = sys.argv[1:5]
    listen_host, listen_port = listen.rsplit(":", 1)
    target_host, target_port = target.rsplit(":", 1)
    log = open(log_path, "a", buffering=1)

    async def forward(reader, writer):
        log.write(f"{time.time():.3f} {writer.get_extra_info('peername')[0]}\n")
        try:
            upstream_reader, upstream_writer = await asyncio.open_connection(target_host, int(target_port))
        except OSError:
            writer.close()
            return
        await asyncio.gather(pipe(reader, upstream_writer), pipe(upstream_reader, writer))

    server = None
    while True:
        wanted = Path(state).read_text().strip() == "open"
        if wanted and server is None:
            server = await asyncio.start_server(forward, listen_host, int(listen_port), reuse_address=True)
        elif not wanted and server is not None:
            server.close()
            await server.wait_closed()
            server = None
        await asyncio.sleep(0.1)


if __name__ == "__main__":
    asyncio.run(main())
