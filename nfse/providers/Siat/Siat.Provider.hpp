// The Siat family: the DSF layout and requests of the ISSDSF family, sent as an
// asynchronous lot by default. No municipality of the embedded catalogue names it; an
// installation's catalogue does ("Provedor=Siat").
//
// Its client carries each request escaped whole as the text of "mensagemXml" ('&'
// first, then '<' and '>') instead of a CDATA section, and offers only the lot send,
// the lot query, the NFS-e query and the cancellation: the synchronous and test sends,
// the query by RPS and the RPS sequence query end with "Serviço ... não implementado
// para este provedor." (X999). Its answers carry the answer element itself, which the
// family's answer steps read as the root.
#pragma once

#include <memory>
#include <string>

#include "ISSDSF.Provider.hpp"

namespace vexa {

class TVexaNFSeXWebserviceSiat : public TVexaNFSeXWebserviceISSDSF {
public:
  using TVexaNFSeXWebserviceISSDSF::TVexaNFSeXWebserviceISSDSF;

  std::string Recepcionar(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string ConsultarLote(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string ConsultarNFSe(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string Cancelar(const std::string& ACabecalho, const std::string& AMSG) override;
  // Not offered: the base client's not-implemented exception with their captions.
  std::string RecepcionarSincrono(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string TesteEnvio(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string ConsultarNFSePorRps(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string ConsultarSeqRps(const std::string& ACabecalho, const std::string& AMSG) override;

protected:
  // The request escaped whole as XML text.
  std::string ConteudoMensagem(const std::string& AMSG) const override;
  // The text steps of an answer that is not well-formed: entities decoded, declaration,
  // indentation and needless characters removed; prefixes are kept.
  std::string LimparTexto(const std::string& ATexto) override;
};

class TVexaNFSeProviderSiat : public TVexaNFSeProviderISSDSF {
public:
  using TVexaNFSeProviderISSDSF::TVexaNFSeProviderISSDSF;

  // The ISSDSF settings, then the asynchronous lot as default send mode.
  void Configuracao() override;
  std::unique_ptr<TNFSeWClass> CriarGeradorXml(TNFSe& ANFSe) override;
  std::unique_ptr<TNFSeRClass> CriarLeitorXml(TNFSe& ANFSe) override;

protected:
  std::unique_ptr<TVexaNFSeXWebservice> NovoCliente(TMetodo AMetodo, const std::string& AURL,
                                                    const std::string& ANameSpace) override;
};

}  // namespace vexa
