// The ISSCampinas family's own layout: the ISSDSF provider with the family's settings.
#include "ISSCampinas.Provider.hpp"

#include "VexaNFSeXProviderManager.hpp"

namespace vexa {

namespace {

const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderISSCampinas> RegISSCampinas(proISSCampinas, {ve100});

}  // namespace

void TVexaNFSeProviderISSCampinas::Configuracao() {
  // The base settings go first, so the family's differences below are applied on top of them and
  // have the last word.
  TVexaNFSeProviderISSDSF::Configuracao();
  Diferencas.TributacaoRPSNaAssinatura = true;
  Diferencas.IndicadorTomadorNaAssinatura = true;
  Diferencas.TransacaoDaLista = true;
  Diferencas.ErroVazioIgnorado = true;
  Diferencas.ConsultaLotePeloNumeroSemProtocolo = true;
}

std::unique_ptr<TNFSeWClass> TVexaNFSeProviderISSCampinas::CriarGeradorXml(TNFSe& ANFSe) {
  // shared_from_this needs the provider to be already owned by a shared_ptr; on a provider held
  // any other way it throws instead of returning a writer.
  auto w = TNFSeWClass::Criar<TNFSeW_ISSCampinas>(shared_from_this());
  // The writer holds a pointer to the caller's invoice, which must outlive it; generating the XML
  // also sets InfID.ID in that invoice.
  w->NFSe = &ANFSe;
  return w;
}

std::unique_ptr<TNFSeRClass> TVexaNFSeProviderISSCampinas::CriarLeitorXml(TNFSe& ANFSe) {
  auto r = TNFSeRClass::Criar<TNFSeR_ISSCampinas>(shared_from_this());
  // The reader too works on the caller's object through a pointer, so ANFSe must live as long as
  // the reader.
  r->NFSe = &ANFSe;
  return r;
}

std::unique_ptr<TVexaNFSeXWebservice> TVexaNFSeProviderISSCampinas::NovoCliente(TMetodo AMetodo,
                                                                                const std::string& AURL,
                                                                                const std::string& ANameSpace) {
  return std::make_unique<TVexaNFSeXWebserviceISSCampinas>(Owner(), AMetodo, AURL, ANameSpace);
}

}  // namespace vexa
