; The emulator's side of bench/dosbox.sh: a DOS program that never waits,
; as a game's main loop does not: it asks the keyboard BIOS whether a key
; is there (INT 16h, AH = 01h) and writes to text memory, over and over,
; until a key comes. Built with nasm -f bin into a .COM file.
        org     100h
        mov     ax, 0B800h      ; colour text memory
        mov     es, ax
again:  inc     byte [es:0]     ; the top left character keeps changing
        mov     ah, 01h         ; is a key waiting?
        int     16h
        jz      again
        mov     ah, 00h         ; take it
        int     16h
        mov     ax, 4C00h       ; and end
        int     21h
