// The Abaco family: the ABRASF layout of version 1 with the vendor's data version
// "V2010" (1.00 and 1.01) and the ABRASF layout 2.04, over the vendor's SOAP 1.1
// procedures, each with one "Execute" operation (".../servlet/arecepcionarloterps",
// ".../servlet/aa24_recepcionarloterps").
//
// Every operation is "e:<Procedure>.Execute" holding "e:Nfsecabecmsg" with the header
// and "e:Nfsedadosmsg" with the message, both escaped whole (one parse gives back the
// message built); "e" is declared on the envelope with the vendor's service namespace,
// the catalogue's NameSpace of the environment in use ("http://www.e-nfs.com.br"), and
// the SOAP action is that namespace immediately followed by "action/A<PROCEDURE>.Execute".
// The answer comes escaped in "Outputxml". Without the catalogue's NameSpace nothing is
// sent and the error names the missing key.
//
// Versions 1.00 and 1.01: the asynchronous lot (signed, referenced without URI, the lot
// identified by "id" with the value "L" + the lot number), the lot situation, the lot
// query, the query by RPS, the NFS-e query and the cancellation; data version "V2010",
// version attribute "201001"; the header
//   <cabecalho versao="201001" xmlns="<service namespace>"><versaoDados>V2010</versaoDados></cabecalho>
// and every request validated against "nfse_v2010.xsd" (a schema folder without it
// stops the operation with the core's error naming the file). 1.00 writes the messages
// in the service namespace; 1.01 without namespace (its header keeps the service
// namespace).
//
// Version 2.04: procedures prefixed "A24_"; the asynchronous lot only (no synchronous
// lot, no unitary send), the lot and range queries, the query by RPS, the services
// provided and taken, the cancellation and the substitution; the RPS and the
// cancellation signed; data version "2.04", version attribute "201001", the header in
// the ABRASF namespace.
//
// The factory creates the 1.00 classes for 1.00, the 1.01 classes for 1.01 and the 2.04
// classes for 2.04, and no provider for any other version.
#pragma once

#include <string>
#include <string_view>

#include "Abaco.GravarXml.hpp"
#include "Abaco.LerXml.hpp"
#include "VexaNFSeXProviderFamiliaABRASF.hpp"

namespace vexa {

class TVexaNFSeXWebserviceAbaco : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;
};

class TVexaNFSeXWebserviceAbaco204 : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;
};

// ---------------------------------------------------------------------------------------
// Versions 1.00 and 1.01

class TVexaNFSeProviderAbaco
    : public TVexaNFSeProviderFamiliaV1<TNFSeW_Abaco, TNFSeR_Abaco, TVexaNFSeXWebserviceAbaco> {
public:
  using TVexaNFSeProviderFamiliaV1::TVexaNFSeProviderFamiliaV1;
  const TFamiliaABRASFv1& Familia() const override;
  // The kit's configuration, then the identifier "id".
  void Configuracao() override;
  // " id=\"L<lot number>\"" (nothing without an identifier).
  std::string DefinirIDLote(std::string_view ID) override;
};

// 1.00 with the messages written without namespace.
class TVexaNFSeProviderAbaco101 : public TVexaNFSeProviderAbaco {
public:
  using TVexaNFSeProviderAbaco::TVexaNFSeProviderAbaco;
  void Configuracao() override;
};

// ---------------------------------------------------------------------------------------
// Version 2.04

class TVexaNFSeProviderAbaco204
    : public TVexaNFSeProviderFamilia<TNFSeW_Abaco204, TNFSeR_Abaco204, TVexaNFSeXWebserviceAbaco204> {
public:
  using TVexaNFSeProviderFamilia::TVexaNFSeProviderFamilia;
  const TFamiliaABRASF& Familia() const override;
};

}  // namespace vexa
