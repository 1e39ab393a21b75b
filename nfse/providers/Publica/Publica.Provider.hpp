// The Publica family: ABRASF version 1 over a SOAP 1.1 service whose every operation
// sends "<ns2:Operation><XML><![CDATA[message]]></XML></ns2:Operation>" (ns2 declared on
// the envelope as the service namespace of the catalogue, ProNameSpace / HomNameSpace),
// with an empty SOAPAction and no client certificate on the connection, and answers with
// the ABRASF answer under "return". The messages are in the Publica namespace of the
// catalogue (ProXMLNameSpace / HomXMLNameSpace); identifiers are the attribute "id".
// Served for every layout version.
//
// Operations: the asynchronous lot (automatic mode; LoteRps with versao="1.00" and
// id="Lote_<n>"), the unitary GerarNfse (its answer holds ListaNfse), the lot
// situation, the lot query, the query by RPS (its own reading: a cancelled NFS-e, the
// link), the NFS-e query sent as a range of 15-digit numbers (ConsultarNfseFaixaEnvio)
// and the cancellation (the NFS-e number in 15 digits, motive required, the message
// preceded by its XML declaration inside the CDATA section). Everything is signed: the
// lot, each query (its signature right after its Prestador, where the schema wants it;
// the range query however it is asked, by number, range or period), the cancellation and
// GerarNfse on its Rps element, referencing InfRps. The municipality's Params key
// "ConsultaFaixaSemAssinatura" sends the query asked as a range or a period unsigned, as
// the service took it before its schema required the signature.
#pragma once

#include <string>
#include <string_view>

#include "Publica.GravarXml.hpp"
#include "Publica.LerXml.hpp"
#include "VexaNFSeXProviderFamiliaABRASF.hpp"

namespace vexa {

class TVexaNFSeXWebservicePublica : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;

  // The cancellation goes with its XML declaration in front, inside the CDATA section.
  std::string Cancelar(const std::string& ACabecalho, const std::string& AMSG) override;
};

class TVexaNFSeProviderPublica
    : public TVexaNFSeProviderFamiliaV1<TNFSeW_Publica, TNFSeR_Publica, TVexaNFSeXWebservicePublica> {
public:
  using TVexaNFSeProviderFamiliaV1::TVexaNFSeProviderFamiliaV1;
  const TFamiliaABRASFv1& Familia() const override;

  // The kit's configuration, then: identifier "id", motive required to cancel, the NFS-e
  // query's root ConsultarNfseFaixaEnvio (also when asked as a range or a period, then
  // signed unless Params say "ConsultaFaixaSemAssinatura"), GerarNfse signed on Rps
  // referencing InfRps, the queries' signature right after their Prestador, and the
  // lot's version attribute "versao".
  void Configuracao() override;
  // " id=\"CANC" + the NFS-e number + "\""; nothing without identifier.
  std::string DefinirIDCancelamento(std::string_view CNPJ, std::string_view InscMunic,
                                    std::string_view NumNfse) override;
  // "511 - ISS devido para outro município (Simples Nacional)" for no511, else the table.
  std::string NaturezaOperacaoDescricao(TnfseNaturezaOperacao t) override;

  // X001 for the services rendered or taken, the verification code and the key; any
  // other kind is sent as the range NumeroIniNFSe..NumeroFinNFSe, both written back as
  // 15 digits (0 when not a number), through the NFS-e query of the service.
  void PrepararConsultaNFSe(TNFSeConsultaNFSeResponse& Response) override;
  // The NFS-e number written back as 15 digits; a number that is not one records X108
  // (nothing is sent); then the version 1 base preparation.
  void PrepararCancelaNFSe(TNFSeCancelaNFSeResponse& Response) override;
  // The invoice list emptied; the first CompNfse of ListaNfse (else the root's
  // ComplNfse; X203 without either) read: its cancellation gives DescSituacao "Nota
  // Cancelada" and Data, its NFS-e idNota, NumeroNota, Link ("&amp;" read as "&"),
  // CodigoVerificacao and Data (the emission date), and is loaded, as received, into a
  // new note and saved.
  void TratarRetornoConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) override;
};

}  // namespace vexa
