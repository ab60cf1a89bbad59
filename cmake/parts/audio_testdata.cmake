# Test songs for the audio tests, made at build time from sox tones encoded with lame:
# constant and variable bit rate stereo, mono 22.05 kHz, with ID3 tags, frames with CRCs, a
# free-format stream, and a file of junk.
find_program(LIRVO_SOX sox)
find_program(LIRVO_LAME lame)
set(LIRVO_TESTAUDIO_DIR ${LIRVO_GEN_DIR}/testaudio)
file(MAKE_DIRECTORY ${LIRVO_TESTAUDIO_DIR})

set(_ta_outputs)
if(LIRVO_SOX AND LIRVO_LAME)
  # name | seconds | rate | channels | sox synth | lame options
  set(_ta_songs
    "cbr|3|44100|2|sine 220-880 sine 330|-b 128 --tt Rising --ta Tester --tl Tones --add-id3v2"
    "vbr|2.5|44100|2|sine 440 sine 550-300|-V 4 --tt Falling --ta 测试 --tl Tones --add-id3v2"
    "mono22|2|22050|1|sine 300-600|-m m -b 32 --resample 22.05 --tt Mono --ta Tester --tl Tones --add-id3v2"
    "plain|1.5|44100|2|square 200|-b 96 --noreplaygain -t"
    "crcvbr|2|44100|2|sine 330-660 sine 440|-p -V 4"
    "free|2|44100|2|sine 500 sine 250-700|--freeformat -b 200"
  )
  foreach(song ${_ta_songs})
    string(REPLACE "|" ";" f "${song}")
    list(GET f 0 name)
    list(GET f 1 secs)
    list(GET f 2 rate)
    list(GET f 3 ch)
    list(GET f 4 synth)
    list(GET f 5 opts)
    separate_arguments(synth_args UNIX_COMMAND "${synth}")
    separate_arguments(lame_args UNIX_COMMAND "${opts}")
    set(wav ${LIRVO_TESTAUDIO_DIR}/${name}.wav)
    set(mp3 ${LIRVO_TESTAUDIO_DIR}/${name}.mp3)
    add_custom_command(OUTPUT ${mp3}
      COMMAND ${LIRVO_SOX} -n -r ${rate} -c ${ch} -b 16 ${wav} synth ${secs} ${synth_args} vol 0.5
      COMMAND ${LIRVO_LAME} --quiet ${lame_args} ${wav} ${mp3}
      COMMAND ${CMAKE_COMMAND} -E rm -f ${wav}
      COMMENT "Making test song ${name}.mp3"
      VERBATIM)
    list(APPEND _ta_outputs ${mp3})
  endforeach()
else()
  message(WARNING "sox or lame missing: the audio tests will fail")
endif()

# Bytes that hold no MPEG audio at all.
set(_ta_junk ${LIRVO_TESTAUDIO_DIR}/junk.mp3)
add_custom_command(OUTPUT ${_ta_junk}
  COMMAND ${CMAKE_COMMAND} -E echo "this is not a song, only some text pretending to be one" > ${_ta_junk}
  VERBATIM)
list(APPEND _ta_outputs ${_ta_junk})

add_custom_target(audio_testdata ALL DEPENDS ${_ta_outputs})
