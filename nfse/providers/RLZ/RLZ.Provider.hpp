// The RLZ family.
//
// Own layout (no layout version in the catalogue), TVexaNFSeProviderRLZ: the unitary
// emission of one "nota" (RLZ.GravarXml.hpp) through "urn:gravaNotaXML" and the NFS-e
// query by number, which lists every invoice of one month through
// "urn:listarNotasXML". Both requests travel escaped whole ('&' first) as the text of
// "params" in a SOAP 1.1 body in the namespace "urn:server.issqn" (SOAP action
// "urn:server.issqn#<operation>"); both answers come back escaped in "return". Every
// other operation, and an emission in any mode but the unitary one, is not offered.
// The layout carries no signature, whatever the signing settings say.
//
// The issuer's access key (Emitente.WSChaveAcesso) goes into "chave" of both requests
// and nowhere else: the RPS the note keeps (and the emitter stores), the RPS file and
// the saved request files show it masked. Without a key the operation records X124
// "Emitente.WSChaveAcesso não informada." and sends nothing.
//
// ABRASF 2.03, TVexaNFSeProviderRLZ203, a family of the ABRASF version 2 kit: the
// standard wrapper "nfse:<Operation>Request" holding the header and the message
// escaped in "nfseCabecMsg" / "nfseDadosMsg", the prefix bound to the ABRASF
// web-service namespace on the envelope, SOAP action that namespace + "/" + the
// operation, answers escaped in "outputXML". RPS and lot are signed; the connection
// presents no client certificate.
#pragma once

#include <memory>
#include <string>

#include "RLZ.GravarXml.hpp"
#include "RLZ.LerXml.hpp"
#include "VexaNFSeXProviderFamiliaABRASF.hpp"
#include "VexaNFSeXProviderProprio.hpp"
#include "VexaNFSeXWebserviceBase.hpp"

namespace vexa {

class TVexaXmlNode;

// The namespace of the own layout's service.
inline constexpr const char* CNameSpaceRLZ = "urn:server.issqn";

class TVexaNFSeXWebserviceRLZ : public TVexaNFSeXWebserviceSoap11 {
public:
  TVexaNFSeXWebserviceRLZ(TVexaDFe* AOwner, TMetodo AMetodo, const std::string& AURL);

  // "urn:gravaNotaXML" / "urn:listarNotasXML" with the message escaped in "params";
  // the header (ACabecalho) is not sent. Each returns the "return" element of the
  // cleaned answer.
  std::string GerarNFSe(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string ConsultarNFSe(const std::string& ACabecalho, const std::string& AMSG) override;

  // The SOAP body with the document escaped in "return" decoded one level.
  std::string TratarXmlRetornado(const std::string& aXML) override;
  // The base masking, and the access key as it stands in "params" (escaped twice).
  std::string MascararCredenciais(const std::string& ATexto) override;

private:
  std::string Enviar(const std::string& AOperacao, const std::string& AMSG);
};

class TVexaNFSeProviderRLZ : public TVexaNFSeProviderProprio {
public:
  using TVexaNFSeProviderProprio::TVexaNFSeProviderProprio;

  void Configuracao() override;
  std::unique_ptr<TNFSeWClass> CriarGeradorXml(TNFSe& ANFSe) override;
  std::unique_ptr<TNFSeRClass> CriarLeitorXml(TNFSe& ANFSe) override;
  // The family's client for the operation's address; an empty address raises the
  // missing-URL EVexaDFeException.
  std::unique_ptr<TVexaNFSeXWebservice> CriarServiceClient(TMetodo AMetodo) override;
  // The base validation, then X124 for an empty access key on the two operations
  // that send it.
  void ValidarSchema(TNFSeWebserviceResponse& Response, TMetodo aMetodo) override;

  // X002 without invoice, X003 beyond the response's MaxRps (both checked, then
  // stop); else each invoice's "nota" without line breaks, one after the other, is
  // the message. Each note keeps (and saves) its RPS with the access key masked. The
  // RPS is never signed (the layout has no signature; the lot signature of the base
  // is for modes the family does not offer).
  void PrepararEmitir(TNFSeEmiteResponse& Response) override;
  // The "nota" messages (codigo other than 1) as errors; the NFS-e number, "guia"
  // (the protocol), verification code, link and situation of the first "nota"; the
  // NFS-e read into the first invoice and saved. No number: X203.
  void TratarRetornoEmitir(TNFSeEmiteResponse& Response) override;
  // X115 without DataInicial; else "notas" with the year and month of DataInicial,
  // the issuer's CNPJ and municipal registration (digits) and the access key.
  void PrepararConsultaNFSeporNumero(TNFSeConsultaNFSeResponse& Response) override;
  // The messages of "notas", then every "nota" with a number read into the invoice
  // whose RPS number is that number, else into a new invoice, and saved. An answer
  // without "notas", or a successful one without "nota": X203.
  void TratarRetornoConsultaNFSeporNumero(TNFSeConsultaNFSeResponse& Response) override;
  // One error per AMessageTag child of RootNode whose "codigo" is not "1" (code,
  // "mensagem", no correction). AListTag is not used.
  void ProcessarMensagemErros(TVexaXmlNode* RootNode, TNFSeWebserviceResponse& Response,
                              const std::string& AListTag, const std::string& AMessageTag) override;
};

// ---- ABRASF 2.03

class TVexaNFSeXWebserviceRLZ203 : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;
};

class TVexaNFSeProviderRLZ203
    : public TVexaNFSeProviderFamilia<TNFSeW_RLZ203, TNFSeR_RLZ203, TVexaNFSeXWebserviceRLZ203> {
public:
  using TVexaNFSeProviderFamilia::TVexaNFSeProviderFamilia;
  const TFamiliaABRASF& Familia() const override;
};

}  // namespace vexa
