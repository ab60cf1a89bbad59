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

# Voice test audio, 8000 Hz mono 16-bit WAV: a Mandarin phrase spoken by espeak-ng in its
# pinyin voice, the phrase after a second of quiet noise, noise beds, a near-silence, a tone
# sweep, full-scale noise and clipped bursts. sox runs repeatably, so the noise is the same on
# every build; the speech may change with espeak-ng, so tests compare it within tolerances.
find_program(LIRVO_ESPEAK espeak-ng)
if(LIRVO_SOX AND LIRVO_ESPEAK)
  set(_va ${LIRVO_TESTAUDIO_DIR})
  set(_v8k -r 8000 -c 1 -b 16)
  add_custom_command(OUTPUT ${_va}/phrase.wav ${_va}/phrase_in_noise.wav
    COMMAND ${LIRVO_ESPEAK} -v cmn-latn-pinyin -w ${_va}/phrase_22k.wav "wo3 xiang3 ting1 yi4 shou3 hen3 hao3 ting1 de5 ge1"
    COMMAND ${LIRVO_SOX} ${_va}/phrase_22k.wav ${_v8k} ${_va}/phrase.wav gain -n -3
    COMMAND ${LIRVO_SOX} ${_va}/phrase.wav ${_va}/phrase_padded.wav pad 1 0
    COMMAND ${LIRVO_SOX} -R -n ${_v8k} ${_va}/phrase_bed.wav synth 8 whitenoise vol 0.01
    COMMAND ${LIRVO_SOX} -m -v 1 ${_va}/phrase_padded.wav -v 1 ${_va}/phrase_bed.wav ${_va}/phrase_in_noise.wav
    COMMAND ${CMAKE_COMMAND} -E rm -f ${_va}/phrase_22k.wav ${_va}/phrase_padded.wav ${_va}/phrase_bed.wav
    COMMENT "Making the spoken test phrase"
    VERBATIM)
  list(APPEND _ta_outputs ${_va}/phrase.wav ${_va}/phrase_in_noise.wav)
  # name | sox arguments after the output's format
  set(_va_beds
    "noise_bed|synth 10 whitenoise vol 0.02"
    "near_silence|synth 62 whitenoise vol 0.0004"
    "tone_sweep|synth 3 sine 300-3400 vol 0.5"
    "noise_full|synth 3 whitenoise"
    "bursts|synth 0.2 sine 440 gain 12 pad 1 1 repeat 1")
  foreach(bed ${_va_beds})
    string(REPLACE "|" ";" f "${bed}")
    list(GET f 0 name)
    list(GET f 1 effects)
    separate_arguments(effect_args UNIX_COMMAND "${effects}")
    add_custom_command(OUTPUT ${_va}/${name}.wav
      COMMAND ${LIRVO_SOX} -R -n ${_v8k} ${_va}/${name}.wav ${effect_args}
      COMMENT "Making voice test audio ${name}.wav"
      VERBATIM)
    list(APPEND _ta_outputs ${_va}/${name}.wav)
  endforeach()
else()
  message(WARNING "sox or espeak-ng missing: the voice tests will fail")
endif()

add_custom_target(audio_testdata ALL DEPENDS ${_ta_outputs})
