// The ISSMap family: plain HTTP requests ("application/xml", no envelope, no client
// certificate, nothing signed) to the one catalogue address of the municipality, each
// extended by a path that names the operation, the municipality's code at the service
// (the Params value "CodigoCidade") and the keys of the query:
//
//   send            POST "/novo/enviar/<cidade>" (production) or "/teste/enviar/<cidade>"
//                   (homologation), body: the RPS of TNFSeW_ISSMap (one per call)
//   NFS-e by RPS    GET  "/consulta/<cidade>/<CNPJ issuer>/<taker document>/<RPS>"
//   link (QR code)  GET  "/QRCode/<cidade>/<CNPJ issuer>/<RPS>"
//   cancellation    POST "/cancela/<cidade>", body: the letter "cartaCancelamento"
//
// Every value put into a path is percent-encoded as one path segment, so no value can
// reach another path. The issuer's access key travels in plain ("Key"); the other
// fields of the RPS and of the letter, the password among them, are enciphered under
// the authorisation key (TCifraISSMap). Saved RPS and request files hold neither the
// access key nor the enciphered password.
//
// Checks before anything is sent: the Params value "CodigoCidade" (X999 naming the
// catalogue key, with the line to add as its correction), the authorisation key
// (X125) for the send and the cancellation, and each operation's own (X002/X003,
// X102, X127, X110).
//
// Answers: the root's "codigo"; "100" is a success, any other code one error with the
// text of the service's code table (DescricaoErro). Nothing else of an answer is read.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>

#include "ISSMap.GravarXml.hpp"
#include "ISSMap.LerXml.hpp"
#include "VexaNFSeXProviderProprio.hpp"
#include "VexaNFSeXWebserviceBase.hpp"

namespace vexa {

class TVexaXmlNode;

class TVexaNFSeXWebserviceISSMap : public TVexaNFSeXWebserviceNoSoap {
public:
  using TVexaNFSeXWebserviceNoSoap::TVexaNFSeXWebserviceNoSoap;

  // Each sends the message as it is (nothing for a GET) with an empty SOAP action and
  // gives the whole answer; the header argument is not used.
  std::string GerarNFSe(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string ConsultarNFSePorRps(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string ConsultarNFSe(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string ConsultarLinkNFSe(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string Cancelar(const std::string& ACabecalho, const std::string& AMSG) override;
  // The base masking, and the enciphered password of the cancellation letter ("pass").
  std::string MascararCredenciais(const std::string& ATexto) override;

private:
  std::string Enviar(const std::string& AMSG);
};

class TVexaNFSeProviderISSMap : public TVexaNFSeProviderProprio {
public:
  using TVexaNFSeProviderProprio::TVexaNFSeProviderProprio;

  void Configuracao() override;
  std::unique_ptr<TNFSeWClass> CriarGeradorXml(TNFSe& ANFSe) override;
  std::unique_ptr<TNFSeRClass> CriarLeitorXml(TNFSe& ANFSe) override;
  // The operation's address followed by FpPath, with FpMethod; an operation without
  // address raises "Não informado a URL de ..." of the environment.
  std::unique_ptr<TVexaNFSeXWebservice> CriarServiceClient(TMetodo AMetodo) override;
  // "<rps>", the content of the document's first "rps" element (any prefix, any letter
  // case), "</rps>"; the family's own send does not use it.
  std::string PrepararRpsParaLote(const std::string& aXml) override;

  // X002 without invoices, X003 above the one invoice a call carries (both checked);
  // then each RPS written, converted to UTF-8 without line breaks and saved; the
  // documents joined are the body.
  void PrepararEmitir(TNFSeEmiteResponse& Response) override;
  void TratarRetornoEmitir(TNFSeEmiteResponse& Response) override;
  // X102 without RPS number, else X127 without the taker's document.
  void PrepararConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) override;
  void TratarRetornoConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) override;
  // X102 without RPS number (the query's InfConsultaLinkNFSe.NumeroRps, else the
  // response's NumeroRps).
  void PrepararConsultaLinkNFSe(TNFSeConsultaLinkNFSeResponse& Response) override;
  void TratarRetornoConsultaLinkNFSe(TNFSeConsultaLinkNFSeResponse& Response) override;
  // X102 for RPS number 0, else X127 without the taker's document, else X110 without a
  // reason; then the letter.
  void PrepararCancelaNFSe(TNFSeCancelaNFSeResponse& Response) override;
  void TratarRetornoCancelaNFSe(TNFSeCancelaNFSeResponse& Response) override;
  // The root's "codigo": nothing for "100", else one error with that code and its text.
  void ProcessarMensagemErros(TVexaXmlNode* RootNode, TNFSeWebserviceResponse& Response, const std::string& AListTag,
                              const std::string& AMessageTag) override;

  // The text of a result code of the service; "Código de erro não catalogado" for a
  // code outside its table.
  static std::string DescricaoErro(int ACodigo);

  // The cancellation letter: issuer's CNPJ, taker's document, access key (plain),
  // reason, RPS number and password, each but the key enciphered with ACifra.
  static std::string CartaCancelamento(const TCifraISSMap& ACifra, const std::string& ACNPJ,
                                       const std::string& ATomador, const std::string& AChaveAcesso,
                                       const std::string& AMotivo, int64_t ANumeroRps, const std::string& ASenha);

  // The municipality's code at the service, text appended to the address by the next
  // client and its HTTP method.
  std::string FpCodigoCidade;
  std::string FpPath;
  std::string FpMethod;

protected:
  // The RPS and lot files with the access key masked.
  std::string TextoArquivoRps(const TNotaFiscal& aNota) override;
  std::string TextoArquivoLote(const std::string& ALote) override;

private:
  // ATexto with the "Key" element and the configured access key masked.
  std::string SemChaveAcesso(const std::string& ATexto) const;
  // The checks every request shares: the city code, and the authorisation key when the
  // request enciphers. False (error recorded) when one is missing.
  bool ConferirConfiguracao(TNFSeWebserviceResponse& Response, bool ACifra);
  // A path of segments after the first, each percent-encoded.
  static std::string Caminho(std::initializer_list<std::string> ASegmentos);
  void TratarRetorno(TNFSeWebserviceResponse& Response);
};

}  // namespace vexa
