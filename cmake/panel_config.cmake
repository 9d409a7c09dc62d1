# The built-in panel client configuration (data/assets/data/client.json).
#
# PANEL_CONFIG names a panel's own client.json: the build ships that file as it is and makes no
# development authority. Without it the build names the development panel (devpanel/) on a fixed
# loopback port, and trusts the certificate authority it makes for it through `trustedCaPem`
# alone. The file is written again whenever what it would hold changes, PANEL_CONFIG included.
# PANEL_CONFIG and VELDRA_DEVPANEL_PORT are cache settings of the top-level CMakeLists.txt.

set(veldra_client_json ${VELDRA_OUT}/data/assets/data/client.json)
set(VELDRA_DEVPANEL_DIR ${CMAKE_BINARY_DIR}/devpanel)
set(VELDRA_DEVPANEL_TLS ${VELDRA_DEVPANEL_DIR}/tls)

# A local authority and a server certificate for 127.0.0.1 and localhost, made once.
function(veldra_devpanel_certificates dir)
  if(EXISTS ${dir}/ca.pem AND EXISTS ${dir}/server.pem AND EXISTS ${dir}/server.key)
    return()
  endif()
  find_program(VELDRA_OPENSSL openssl REQUIRED)
  file(MAKE_DIRECTORY ${dir})
  file(WRITE ${dir}/server.ext
    "basicConstraints=critical,CA:FALSE\n"
    "keyUsage=critical,digitalSignature,keyEncipherment\n"
    "extendedKeyUsage=serverAuth\n"
    "subjectAltName=IP:127.0.0.1,DNS:localhost\n")
  set(steps
    "req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 3650 -subj /CN=VELDRA\\ Development\\ Panel\\ CA -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign -keyout ca.key -out ca.pem"
    "req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -subj /CN=127.0.0.1 -keyout server.key -out server.csr"
    "x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 825 -extfile server.ext -out server.pem")
  foreach(step IN LISTS steps)
    separate_arguments(args UNIX_COMMAND "${step}")
    execute_process(COMMAND ${VELDRA_OPENSSL} ${args} WORKING_DIRECTORY ${dir}
      RESULT_VARIABLE failed OUTPUT_QUIET ERROR_VARIABLE why)
    if(failed)
      file(REMOVE ${dir}/ca.pem ${dir}/server.pem ${dir}/server.key)
      message(FATAL_ERROR "could not make the development panel's certificates: ${why}")
    endif()
  endforeach()
  file(REMOVE ${dir}/server.csr ${dir}/server.ext ${dir}/ca.srl)
  file(CHMOD ${dir}/ca.key ${dir}/server.key PERMISSIONS OWNER_READ OWNER_WRITE)
endfunction()

if(PANEL_CONFIG)
  if(NOT EXISTS ${PANEL_CONFIG})
    message(FATAL_ERROR "PANEL_CONFIG names no file: ${PANEL_CONFIG}")
  endif()
  # Tracked: an edit of the named file reconfigures and copies it again.
  configure_file(${PANEL_CONFIG} ${veldra_client_json} COPYONLY)
  file(REMOVE ${VELDRA_DEVPANEL_DIR}/port)
else()
  veldra_devpanel_certificates(${VELDRA_DEVPANEL_TLS})
  file(READ ${VELDRA_DEVPANEL_TLS}/ca.pem veldra_devpanel_ca)
  set(origin "https://127.0.0.1:${VELDRA_DEVPANEL_PORT}")
  string(JSON document SET "{}" name "\"VELDRA\"")
  string(JSON document SET "${document}" RemoteHosts "[\"${origin}\"]")
  string(JSON document SET "${document}" extensions "{}")
  # The authority's PEM as a JSON string (newlines escaped).
  string(REPLACE "\n" "\\n" ca_escaped "${veldra_devpanel_ca}")
  string(JSON document SET "${document}" extensions trustedCaPem "\"${ca_escaped}\"")
  # The services socket listens on the next port.
  math(EXPR socket_port "${VELDRA_DEVPANEL_PORT} + 1")
  string(JSON document SET "${document}" extensions websocket
    "{\"enabled\": true, \"url\": \"wss://127.0.0.1:${socket_port}/ws\"}")
  # The support chat is served on the same port under the name "localhost": another origin
  # than the panel's. Its inbox is the development support service's one.
  string(JSON document SET "${document}" extensions liveSupport
    "{\"enabled\": true, \"baseURL\": \"https://localhost:${VELDRA_DEVPANEL_PORT}\", \"inboxID\": \"0f1e2d3c-4b5a-4968-8776-a5b4c3d2e1f0\", \"timezone\": \"UTC\"}")
  file(CONFIGURE OUTPUT ${veldra_client_json} CONTENT "${document}\n" @ONLY)
  # What `make run` and the whole-program tests read to start the development panel.
  file(CONFIGURE OUTPUT ${VELDRA_DEVPANEL_DIR}/port CONTENT "${VELDRA_DEVPANEL_PORT}\n" @ONLY)
endif()
